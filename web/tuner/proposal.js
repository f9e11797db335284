// "Find settings": the simulator's settings search (FindSettingsJson, the same code and the same
// bytes as wobblemere-sim --find --json) for the targets typed in the figures table, run in a worker
// of its own so that the page and its evenings go on; its progress, a cancel that ends the worker,
// and the proposal beside the player's file: each changed key with its old and new value, the
// figures before and after with their 90% intervals, and each target's answer in the simulator's
// words. "Use these" sets the proposed values in the form and the text through the module's
// wm_set, so that Save writes the file with only those keys changed.
'use strict';

const TunerSearch = (() => {
  const $ = (id) => document.getElementById(id);
  let tuner = null;
  let running = null;   // { worker, started, text }
  let proposal = null;  // the last answer, parsed, with the text it was made from

  const el = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };

  // The worker's loop: one search, its progress passed on as it comes.
  function searchWorker() {
    onmessage = (e) => {
      const { compiled, request } = e.data;
      newWobblemere(compiled).then((M) => {
        M.onFindProgress = (share) => postMessage({ progress: share });
        try {
          postMessage({ answer: callWobblemere(M, 'wm_find', [request]) });
        } catch (err) {
          postMessage({ error: String((err && err.message) || err) });
        }
      }, (err) => postMessage({ error: String((err && err.message) || err) }));
    };
  }

  function workerUrl() {
    const source = [
      'var _scriptDir = undefined;',
      `var WobblemereSim = ${tuner.moduleFactory()};`,
      callWobblemere.toString(),
      newWobblemere.toString(),
      `(${searchWorker.toString()})();`,
    ].join('\n');
    return URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  }

  function say(text) { $('search-status').textContent = text; }

  function busy(on) {
    $('find').disabled = on;
    $('find-cancel').hidden = !on;
    $('find-progress').hidden = !on;
  }

  // The request as the command line makes it from a targets file and a settings file: the file's
  // text (with its byte-order mark, which the command line reads too) and the targets by name.
  function request(text) {
    return JSON.stringify({ settings: (tuner.encoding() === 'utf8bom' ? '\ufeff' : '') + text, targets: TunerFigures.targets() });
  }

  function find() {
    if (running) return;
    const bad = TunerFigures.problemsNow();
    if (bad.length) {
      say(`First mend the target for ${bad.map((b) => b.label.toLowerCase()).join(', ')}: ${bad[0].problem}`);
      return;
    }
    const count = Object.keys(TunerFigures.targets()).length;
    if (count === 0) {
      say('Type a target for at least one figure in the table above (such as "every 3:00"), then Find settings.');
      return;
    }
    const text = tuner.currentText();
    if (text === null) return;
    const req = request(text);
    const url = workerUrl();
    const worker = new Worker(url);
    running = { worker, started: performance.now(), text };
    busy(true);
    $('find-progress').value = 0;
    say(`Searching for ${count} target${count === 1 ? '' : 's'}…`);
    const end = () => {
      worker.terminate();
      URL.revokeObjectURL(url);
      running = null;
      busy(false);
    };
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.progress !== undefined) {
        $('find-progress').value = m.progress;
        say(`Searching: ${Math.round(100 * m.progress)}% after ${((performance.now() - running.started) / 1000).toFixed(0)} s…`);
        return;
      }
      const ms = performance.now() - running.started;
      end();
      if (m.error) {
        say(`The search failed (${m.error}). Your file is unchanged; try again, or run wobblemere-sim --find.`);
        return;
      }
      window.tunerSearch = { ms, json: m.answer, request: req };
      showProposal(JSON.parse(m.answer), text, ms);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      end();
      say(`The search stopped (${e.message || 'its worker failed'}). Your file is unchanged.`);
    };
    worker.postMessage({ compiled: tuner.compiled(), request: req });
  }

  function cancel() {
    if (!running) return;
    running.worker.terminate();
    running = null;
    busy(false);
    say('Search cancelled; nothing was changed.');
  }

  function table(headings) {
    const t = el('table');
    const head = t.createTHead().insertRow();
    for (const h of headings) head.append(el('th', { textContent: h, scope: 'col' }));
    return [t, t.createTBody()];
  }

  function showProposal(p, text, ms) {
    const out = $('proposal');
    out.textContent = '';
    proposal = null;
    if (!p.ok) {
      say('No proposal.');
      out.append(el('ul', {}, ...p.problems.map((x) => el('li', { className: 'problem', textContent: x }))));
      return;
    }
    proposal = { ...p, text };
    say(`Proposal ready: ${p.evenings} simulated evenings in ${(ms / 1000).toFixed(1)} s.`);

    const answers = el('ul', { className: 'answers' });
    for (const a of p.answers) {
      const verdict = a.met ? 'met' : a.reachable ? 'not met' : 'cannot be reached';
      const li = el('li', { className: a.met ? 'met' : 'unmet' },
        el('strong', { textContent: `${a.label}: ${verdict}` }), ` (you asked for ${a.target}: ${a.met_within})`);
      if (a.why) li.append(el('br'), a.why);
      answers.append(li);
    }
    out.append(el('h3', { textContent: 'Your targets' }), answers);

    out.append(el('h3', { textContent: 'Keys to change' }));
    if (p.changes.length === 0) {
      out.append(el('p', { textContent: 'None: no change of these keys meets the targets better than your file does.' }));
    } else {
      const [t, body] = table(['Key', 'Yours', 'Proposed']);
      for (const c of p.changes) {
        const row = body.insertRow();
        row.append(el('th', { scope: 'row' }, el('code', { textContent: c.key })), el('td', { className: 'num', textContent: String(c.from) }),
          el('td', { className: 'num', textContent: String(c.to) }));
      }
      out.append(t);
    }

    out.append(el('h3', { textContent: 'Figures before and after' }),
      el('p', { className: 'note', textContent: `Each figure on the evenings made for it (${p.effort.evenings} evenings of at least ${p.effort.minutes} minutes), ` +
        'with the interval that holds the true figure nine times in ten; "after" on other seeds than the search used. ' +
        'The table of figures above is over 20 built-in evenings, which hold only minutes of each situation, so its ' +
        'figures can differ from these.' }));
    const asked = new Set(p.answers.map((a) => a.name));
    const [t, body] = table(['What', 'Your file', 'Proposed']);
    p.after.forEach((f, i) => {
      const b = p.before[i];
      const row = body.insertRow();
      if (asked.has(f.name)) row.className = 'asked';
      const both = (x) => (x.interval_text ? `${x.text} (${x.interval_text})` : x.text);
      row.append(el('th', { scope: 'row', textContent: f.label + (asked.has(f.name) ? ' (targeted)' : '') }),
        el('td', { className: 'num', textContent: both(b) }), el('td', { className: 'num', textContent: both(f) }));
    });
    out.append(t);

    if (p.changes.length) {
      const use = el('button', { type: 'button', id: 'use-proposal', textContent: 'Use these' });
      use.addEventListener('click', useThese);
      out.append(el('p', {}, use, ' ', el('span', { className: 'note',
        textContent: 'sets these values in the form and the text; Save then writes your file with only these keys changed.' })));
    }
  }

  function useThese() {
    if (!proposal) return;
    if (tuner.setValues(proposal.changes.map((c) => ({ section: c.section, key: c.name, value: c.to })))) {
      say(`The proposed values are in your file (${proposal.changes.length} key${proposal.changes.length === 1 ? '' : 's'}); Save to keep them.`);
      $('use-proposal').disabled = true;
    }
  }

  function attach(hooks) {
    tuner = hooks;
    $('find').addEventListener('click', find);
    $('find-cancel').addEventListener('click', cancel);
    $('find').disabled = false;
  }

  return { attach };
})();
