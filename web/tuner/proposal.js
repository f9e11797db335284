// "Find settings": the simulator's settings search (the same code and the same bytes as
// wobblemere-sim --find --json) for the targets typed in the figures table. A worker of its own
// holds the search (wm_find_begin, wm_find_feed); each measurement it asks for runs across the
// page's evening workers, as the command line runs it across its child processes. Its progress
// (evenings done of those reckoned), a cancel that ends the worker and drops its evenings not begun,
// and the proposal beside the player's file: each changed key with its old and new value, the
// figures before and after with their 90% intervals, and each target's answer in the simulator's
// words. "Use these" sets the proposed values in the form and the text through the module's
// wm_set, so that Save writes the file with only those keys changed.
//
// The page's scripts share one scope, so this file's names all say they are the search's; its
// element helper el() is targets.js's, and $ is tuner.js's (both loaded by the time a search runs).
'use strict';

const searchState = {
  tuner: null,     // the page's hooks (tuner.js), once it has its module
  running: null,   // { worker, started, text, end }: end() stops it and gives back what it holds
  proposal: null,  // the last answer, parsed, with the text it was made from
};

function searchSay(text) { $('search-status').textContent = text; }

function searchBusy(on) {
  $('find').disabled = on;
  $('find-cancel').hidden = !on;
  $('find-progress').hidden = !on;
}

// The request as the command line makes it from a targets file and a settings file: the file's
// text (with its byte-order mark, which the command line reads too) and the targets by name.
function searchRequest(text) {
  const bom = searchState.tuner.encoding() === 'utf8bom' ? '\ufeff' : '';
  return JSON.stringify({ settings: bom + text, targets: TunerFigures.targets() });
}

// The targets as they stand, or a word to the player on why there is nothing to search for.
function searchTargetCount() {
  const bad = TunerFigures.problemsNow();
  if (bad.length) {
    searchSay(`First mend the target for ${bad.map((b) => b.label.toLowerCase()).join(', ')}: ${bad[0].problem}`);
    return 0;
  }
  const count = Object.keys(TunerFigures.targets()).length;
  if (count === 0) searchSay('Type a target for at least one figure in the table above (such as "every 3:00"), then Find settings.');
  return count;
}

function findSettings() {
  if (searchState.running) return;
  const count = searchTargetCount();
  if (count === 0) return;
  const text = searchState.tuner.currentText();
  if (text === null) return;
  const req = searchRequest(text);
  // A worker as the evening runner's are (worker.js), from the page's one Blob: its module made
  // from the page's compiled WebAssembly, holding the search between its steps.
  let worker;
  try {
    worker = new Worker(searchState.tuner.workerUrl());
  } catch (e) {
    searchSay(`The search needs a worker, which this browser refused (${e.message}); your file is unchanged. ` +
      'wobblemere-sim --find searches the same way.');
    return;
  }
  // The evenings asked for go across the page's evening workers; `stop` drops those not begun.
  const evenings = { stop: null };
  // Messages already on their way when the search ends (a late answer) go nowhere.
  const end = () => {
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    if (evenings.stop) evenings.stop();
    searchState.running = null;
    searchBusy(false);
  };
  const run = { worker, started: performance.now(), text, end, evenings, version: searchState.tuner.version(), held: 0 };
  searchState.running = run;
  searchBusy(true);
  $('find-progress').value = 0;
  searchSay(`Searching for ${count} target${count === 1 ? '' : 's'}…`);
  worker.onmessage = (e) => searchMessage(run, e.data, req);
  worker.onerror = (e) => {
    e.preventDefault();
    end();
    searchSay(`The search stopped (${e.message || 'its worker failed'}). Your file is unchanged.`);
  };
  worker.postMessage({ compiled: searchState.tuner.compiled() });
}

// What wm_find_begin and wm_find_feed answer at the end: the proposal, byte for byte wm_find's,
// wrapped so that it comes out as it went in.
const SEARCH_END = '{"proposal":';

// One message from the search's worker: its module ready (the search begins), or its answer to
// a step: the next measurement to make, or the proposal (which ends the worker).
function searchMessage(run, m, req) {
  if (searchState.running !== run) return;
  if (searchLeft(run)) return;
  if (m.ready) {
    run.worker.postMessage({ fn: 'wm_find_begin', args: [req] });
    return;
  }
  if (m.error || m.failed) {
    run.end();
    searchSay(`The search failed (${m.error || m.failed}). Your file is unchanged; try again, or run wobblemere-sim --find.`);
    return;
  }
  if (typeof m.answer !== 'string') return;
  if (m.answer.startsWith(SEARCH_END)) {
    const ms = performance.now() - run.started;
    run.end();
    const json = m.answer.slice(SEARCH_END.length, -1);
    // For the page's checks: the time, the proposal's bytes, and the evenings taken from the
    // figures in hand rather than run.
    window.tunerSearch = { ms, json, request: req, held: run.held };
    showProposal(JSON.parse(json), run.text, ms);
    return;
  }
  const step = JSON.parse(m.answer);
  if (!step.evenings) {
    run.end();
    searchSay(`The search failed (${(step.problems || []).join('; ')}). Your file is unchanged; try again, or run wobblemere-sim --find.`);
    return;
  }
  searchMeasure(run, step);
}

// A newer edit or file opened since the search began ends it: its proposal would be for a text the
// player has left. True when it has ended so.
function searchLeft(run) {
  if (searchState.tuner.version() === run.version) return false;
  run.end();
  searchSay('The search stopped: your file changed while it ran. Nothing was changed; Find settings again for the file as it is now.');
  return true;
}

// One measurement of the search: its evenings across the page's workers, their sums back to the
// search.
function searchMeasure(run, step) {
  let done = 0;
  const shown = () => {
    const share = Math.min(1, (step.done + done) / Math.max(1, step.total));
    $('find-progress').value = share;
    searchSay(`Searching: ${Math.round(100 * share)}% after ${((performance.now() - run.started) / 1000).toFixed(0)} s…`);
  };
  const bytes = new TextEncoder().encode(step.settings);
  const evenings = searchState.tuner.searchEvenings(bytes, step.evenings, () => {
    if (searchState.running === run) {
      done += 1;
      shown();
    }
  });
  run.evenings.stop = evenings.stop;
  run.held += evenings.held;
  evenings.sums.then((sums) => {
    if (searchState.running !== run) return;
    run.evenings.stop = null;
    // A newer edit or file cancels the runner's evenings, and the search with them.
    if (searchLeft(run)) return;
    if (sums === null) {
      run.end();
      searchSay('The search stopped: its evenings were cancelled. Nothing was changed; Find settings again.');
      return;
    }
    run.worker.postMessage({ fn: 'wm_find_feed', args: [`[${sums.join(',')}]`] });
  }, (e) => {
    if (searchState.running !== run) return;
    run.end();
    searchSay(`The search failed (${e.message || e}). Your file is unchanged; try again, or run wobblemere-sim --find.`);
  });
}

function cancelSearch() {
  if (!searchState.running) return;
  searchState.running.end();
  searchSay('Search cancelled; nothing was changed.');
}

function proposalTable(headings) {
  const t = el('table');
  const head = t.createTHead().insertRow();
  for (const h of headings) head.append(el('th', { textContent: h, scope: 'col' }));
  return [t, t.createTBody()];
}

function showProposal(p, text, ms) {
  const out = $('proposal');
  out.textContent = '';
  searchState.proposal = null;
  if (!p.ok) {
    searchSay('No proposal.');
    out.append(el('ul', {}, ...p.problems.map((x) => el('li', { className: 'problem', textContent: x }))));
    return;
  }
  searchState.proposal = { ...p, text };
  searchSay(`Proposal ready: ${p.evenings} simulated evenings in ${(ms / 1000).toFixed(1)} s.`);
  showProposalAnswers(out, p);
  showProposalChanges(out, p);
  showProposalFigures(out, p);
  if (p.changes.length) {
    const use = el('button', { type: 'button', id: 'use-proposal', textContent: 'Use these' });
    use.addEventListener('click', useProposal);
    out.append(el('p', {}, use, ' ', el('span', { className: 'note',
      textContent: 'sets these values in the form and the text; Save then writes your file with only these keys changed.' })));
  }
}

function showProposalAnswers(out, p) {
  const answers = el('ul', { className: 'answers' });
  for (const a of p.answers) {
    const verdict = a.met ? 'met' : a.reachable ? 'not met' : 'cannot be reached';
    const li = el('li', { className: a.met ? 'met' : 'unmet' },
      el('strong', { textContent: `${a.label}: ${verdict}` }), ` (you asked for ${a.target}: ${a.met_within})`);
    if (a.why) li.append(el('br'), a.why);
    answers.append(li);
  }
  out.append(el('h3', { textContent: 'Your targets' }), answers);
}

function showProposalChanges(out, p) {
  out.append(el('h3', { textContent: 'Keys to change' }));
  if (p.changes.length === 0) {
    out.append(el('p', { textContent: 'None: no change of these keys meets the targets better than your file does.' }));
    return;
  }
  const [t, body] = proposalTable(['Key', 'Yours', 'Proposed']);
  for (const c of p.changes) {
    const row = body.insertRow();
    row.append(el('th', { scope: 'row' }, el('code', { textContent: c.key })), el('td', { className: 'num', textContent: String(c.from) }),
      el('td', { className: 'num', textContent: String(c.to) }));
  }
  out.append(t);
}

function showProposalFigures(out, p) {
  out.append(el('h3', { textContent: 'Figures before and after' }),
    el('p', { className: 'note', textContent: `Each figure on the evenings made for it (${p.effort.evenings} evenings of at least ${p.effort.minutes} minutes), ` +
      'with the interval that holds the true figure nine times in ten: "Your file" on the evenings of the table of ' +
      'figures above, "after" on other seeds than the search used.' }));
  const asked = new Set(p.answers.map((a) => a.name));
  const [t, body] = proposalTable(['What', 'Your file', 'Proposed']);
  p.after.forEach((f, i) => {
    const b = p.before[i];
    const row = body.insertRow();
    if (asked.has(f.name)) row.className = 'asked';
    const both = (x) => (x.interval_text ? `${x.text} (${x.interval_text})` : x.text);
    row.append(el('th', { scope: 'row', textContent: f.label + (asked.has(f.name) ? ' (targeted)' : '') }),
      el('td', { className: 'num', textContent: both(b) }), el('td', { className: 'num', textContent: both(f) }));
  });
  out.append(t);
}

function useProposal() {
  const proposal = searchState.proposal;
  if (!proposal) return;
  if (searchState.tuner.setValues(proposal.changes.map((c) => ({ section: c.section, key: c.name, value: c.to })))) {
    searchSay(`The proposed values are in your file (${proposal.changes.length} key${proposal.changes.length === 1 ? '' : 's'}); Save to keep them.`);
    $('use-proposal').disabled = true;
  }
}

function attachSearch(hooks) {
  searchState.tuner = hooks;
  $('find').addEventListener('click', findSettings);
  $('find-cancel').addEventListener('click', cancelSearch);
  $('find').disabled = false;
}

const TunerSearch = { attach: attachSearch };
