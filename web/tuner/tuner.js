// The tuner page: the player's Wobblemere.ini as a form and as text, kept in step both ways; the
// settings checker's findings as they type; the simulated evening's figures over many evenings,
// recomputed after each change; what changed against the file they started from; and Save, which
// writes the file back changing only the values they edited.
//
// Everything that knows the game - which keys there are, how the game reads a value, the checker,
// the simulated evening and the figures - is the simulator compiled to WebAssembly
// (wobblemere-web.js); this file only shows its answers. Evenings run in Web Workers, one module
// instance each, as many as the machine has cores; a browser that refuses workers to a page opened
// from a file gets them on the page's own thread.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const DATA = window.WOBBLEMERE_TUNER_DATA;
  const EVENINGS = 20;
  const FIRST_SEED = 1;

  // ---- The module: calls in, answers out ----

  const call = window.callWobblemere;

  // Runs evenings away from the page's thread when it can. submit() resolves with the answer, or
  // with null when a newer change has cancelled the job.
  class Pool {
    constructor(size) {
      this.workers = [];
      this.queue = [];
      this.generation = 0;
      this.next = 1;
      for (let i = 0; i < size; ++i) {
        const w = new Worker('tuner/worker.js');
        w.busy = null;
        w.onmessage = (e) => this.done(w, e.data);
        w.onerror = (e) => this.failed(w, e);
        this.workers.push(w);
      }
    }

    // Resolves once every worker has its module, or rejects when one cannot start.
    ready(timeoutMs) {
      return new Promise((resolve, reject) => {
        let left = this.workers.length;
        const timer = setTimeout(() => reject(new Error('the workers did not start')), timeoutMs);
        this.onFailure = (e) => { clearTimeout(timer); reject(e); };
        for (const w of this.workers) {
          w.busy = { id: 0, resolve: () => { if (--left === 0) { clearTimeout(timer); resolve(); } }, reject };
          w.postMessage({ id: 0, fn: 'ready', args: [] });
        }
      });
    }

    submit(fn, args) {
      const generation = this.generation;
      return new Promise((resolve, reject) => {
        this.queue.push({ id: this.next++, fn, args, generation, resolve, reject });
        this.pump();
      });
    }

    cancel() {
      ++this.generation;
      for (const job of this.queue) job.resolve(null);
      this.queue = [];
    }

    pump() {
      for (const w of this.workers) {
        if (w.busy || this.queue.length === 0) continue;
        const job = this.queue.shift();
        w.busy = job;
        w.postMessage({ id: job.id, fn: job.fn, args: job.args });
      }
    }

    done(w, message) {
      const job = w.busy;
      w.busy = null;
      if (job) {
        if (message.error) job.reject(new Error(message.error));
        else job.resolve(job.generation === undefined || job.generation === this.generation ? message.answer : null);
      }
      this.pump();
    }

    failed(w, e) {
      e.preventDefault();
      const problem = new Error(e.message || 'a worker failed');
      if (w.busy) w.busy.reject(problem);
      w.busy = null;
      if (this.onFailure) this.onFailure(problem);
    }
  }

  // The same on the page's own thread: one job at a time, with a pause between jobs so that the
  // page answers the player between two evenings.
  class OneThread {
    constructor(module) {
      this.module = module;
      this.queue = [];
      this.generation = 0;
      this.running = false;
    }

    submit(fn, args) {
      const generation = this.generation;
      return new Promise((resolve, reject) => {
        this.queue.push({ fn, args, generation, resolve, reject });
        if (!this.running) this.pump();
      });
    }

    cancel() {
      ++this.generation;
      for (const job of this.queue) job.resolve(null);
      this.queue = [];
    }

    pump() {
      const job = this.queue.shift();
      if (!job) { this.running = false; return; }
      this.running = true;
      setTimeout(() => {
        try {
          const answer = call(this.module, job.fn, job.args);
          job.resolve(job.generation === this.generation ? answer : null);
        } catch (e) {
          job.reject(e);
        }
        this.pump();
      }, 0);
    }
  }

  // ---- The file's bytes and its text ----

  // The text of a file, and how to turn text back into the same kind of bytes: the byte-order mark
  // decides as it does for the game; a file without one is UTF-8 when it reads as such, otherwise
  // one byte per character, so that bytes the page does not touch are written back as they were.
  function decode(bytes) {
    const starts = (...b) => b.every((v, i) => bytes[i] === v);
    if (starts(0xef, 0xbb, 0xbf)) return { encoding: 'utf8bom', text: new TextDecoder('utf-8').decode(bytes.subarray(3)) };
    if (starts(0xff, 0xfe)) return { encoding: 'utf16le', text: new TextDecoder('utf-16le').decode(bytes.subarray(2)) };
    if (starts(0xfe, 0xff)) return { encoding: 'utf16be', text: new TextDecoder('utf-16be').decode(bytes.subarray(2)) };
    try {
      return { encoding: 'utf8', text: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
    } catch (e) {
      let text = '';
      for (const b of bytes) text += String.fromCharCode(b);
      return { encoding: 'bytes', text };
    }
  }

  function encode(encoding, text) {
    const utf16 = (bigEndian) => {
      const out = new Uint8Array(2 + text.length * 2);
      out.set(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]);
      for (let i = 0; i < text.length; ++i) {
        const c = text.charCodeAt(i);
        out[2 + 2 * i + (bigEndian ? 1 : 0)] = c & 0xff;
        out[2 + 2 * i + (bigEndian ? 0 : 1)] = c >> 8;
      }
      return out;
    };
    switch (encoding) {
      case 'utf8bom': {
        const body = new TextEncoder().encode(text);
        const out = new Uint8Array(3 + body.length);
        out.set([0xef, 0xbb, 0xbf]);
        out.set(body, 3);
        return out;
      }
      case 'utf16le': return utf16(false);
      case 'utf16be': return utf16(true);
      case 'bytes': return Uint8Array.from(text, (ch) => Math.min(ch.charCodeAt(0), 0xff) === ch.charCodeAt(0) ? ch.charCodeAt(0) : 0x3f);
      default: return new TextEncoder().encode(text);
    }
  }

  // Lines as the game splits them (LF, CR or CRLF), each with its line end.
  function splitLines(text) {
    const lines = [];
    const re = /\r\n|\n|\r/g;
    let at = 0;
    let m;
    while ((m = re.exec(text))) {
      lines.push({ body: text.slice(at, m.index), end: m[0] });
      at = m.index + m[0].length;
    }
    if (at < text.length || lines.length === 0) lines.push({ body: text.slice(at), end: '' });
    return lines;
  }

  const joinLines = (lines) => lines.map((l) => l.body + l.end).join('');
  const BLANKS = ' \t\v\f\x1a';
  const isBlank = (ch) => BLANKS.includes(ch);

  function lineEnd(lines) {
    let crlf = 0, lf = 0, cr = 0;
    for (const l of lines) { crlf += l.end === '\r\n'; lf += l.end === '\n'; cr += l.end === '\r'; }
    return lf > crlf && lf >= cr ? '\n' : cr > crlf && cr > lf ? '\r' : '\r\n';
  }

  // The trimmed name of a section header line, or null when the line is not one.
  function sectionOf(body) {
    let s = 0;
    while (s < body.length && isBlank(body[s])) ++s;
    if (body[s] !== '[') return null;
    const close = body.lastIndexOf(']');
    if (close <= s) return null;
    return body.slice(s + 1, close).replace(/^[ \t\v\f\x1a]+|[ \t\v\f\x1a]+$/g, '');
  }

  // The text with one key's value replaced: on the line the game reads it from, or, when the file
  // lacks it, on a new line at the end of its section (a new section at the end when there is none).
  function withValue(text, key, value) {
    const lines = splitLines(text);
    if (key.line > 0 && key.line <= lines.length) {
      const l = lines[key.line - 1];
      const eq = l.body.indexOf('=');
      if (eq >= 0) {
        let from = eq + 1;
        let to = l.body.length;
        while (from < to && isBlank(l.body[from])) ++from;
        while (to > from && isBlank(l.body[to - 1])) --to;
        l.body = l.body.slice(0, from) + value + l.body.slice(to);
      } else {
        l.body = l.body.replace(/[ \t\v\f\x1a]*$/, '') + '=' + value;
      }
      return joinLines(lines);
    }
    const eol = lineEnd(lines);
    let header = -1;
    for (let i = 0; i < lines.length; ++i) {
      const name = sectionOf(lines[i].body);
      if (name !== null && name.toLowerCase() === key.section.toLowerCase()) { header = i; break; }
    }
    const newLine = { body: `${key.key}=${value}`, end: eol };
    if (header < 0) {
      const last = lines[lines.length - 1];
      if (last.body !== '' && last.end === '') last.end = eol;
      if (last.body === '' && last.end === '') lines.pop();
      lines.push({ body: `[${key.section}]`, end: eol }, newLine);
      return joinLines(lines);
    }
    let end = header + 1;
    while (end < lines.length && sectionOf(lines[end].body) === null) ++end;
    let at = end;
    while (at > header + 1 && lines[at - 1].body.trim() === '') --at;
    if (at > 0 && lines[at - 1].end === '') lines[at - 1].end = eol;
    lines.splice(at, 0, newLine);
    return joinLines(lines);
  }

  // ---- State ----

  const state = {
    module: null,      // the page thread's own module: the table, reading and checking
    pool: null,
    table: null,       // sections and keys, from the settings table
    start: null,       // { name, bytes, figures: Promise of the evenings' figures }
    name: 'Wobblemere.ini',
    encoding: 'utf8',
    text: '',
    read: null,        // what the game reads from the current text
    edited: new Set(), // keys the player changed with the form
    shipped: null,     // values of the shipped file, by section/key
    run: 0,            // the latest run of evenings; an older one stops showing
  };

  const keyId = (section, key) => `${section}/${key}`;
  const bytesNow = () => encode(state.encoding, state.text);

  function status(text) { $('status').textContent = text; }

  // ---- The form ----

  function keyName(code) {
    if (code >= 0x41 && code <= 0x5a) return `the ${String.fromCharCode(code)} key`;
    if (code >= 0x30 && code <= 0x39) return `the ${String.fromCharCode(code)} key`;
    if (code >= 0x70 && code <= 0x87) return `F${code - 0x6f}`;
    if (code === 0) return 'none';
    return `key code ${code}`;
  }

  function buildForm() {
    const form = $('form');
    form.textContent = '';
    for (const section of state.table.sections) {
      const fieldset = document.createElement('fieldset');
      const legend = document.createElement('legend');
      legend.textContent = `[${section.name}]`;
      fieldset.append(legend);
      for (const k of section.keys) {
        const row = document.createElement('div');
        row.className = 'key';
        row.id = `key-${section.name}-${k.key}`;
        const label = document.createElement('label');
        const input = document.createElement('input');
        input.name = keyId(section.name, k.key);
        input.dataset.section = section.name;
        input.dataset.key = k.key;
        if (k.kind === 'switch') {
          input.type = 'checkbox';
        } else {
          input.type = 'number';
          input.step = '1';
          if (k.kind !== 'integer') input.min = '0';
        }
        const name = document.createElement('code');
        name.textContent = k.key;
        label.append(input, ' ', name);
        const slider = document.createElement('input');
        if (k.kind === 'ticks' || k.kind === 'seconds') {
          slider.type = 'range';
          slider.min = '0';
          slider.step = '1';
          slider.setAttribute('aria-label', `${k.key} (slider)`);
          slider.dataset.for = input.name;
        }
        const about = document.createElement('p');
        about.className = 'about';
        about.textContent = k.description;
        const facts = document.createElement('p');
        facts.className = 'facts';
        const more = document.createElement('details');
        const summary = document.createElement('summary');
        summary.textContent = 'more';
        const explanation = document.createElement('p');
        explanation.textContent = DATA.explanations[keyId(section.name, k.key)] || DATA.explanations[k.key] || k.description;
        more.append(summary, explanation);
        row.append(label);
        if (slider.type === 'range') row.append(slider);
        row.append(about, facts, more);
        fieldset.append(row);
      }
      form.append(fieldset);
    }
    form.addEventListener('input', (e) => {
      const target = e.target;
      const input = target.dataset.for ? form.elements[target.dataset.for] : target;
      if (target.dataset.for) input.value = target.value;
      if (!input || !input.dataset.key) return;
      const value = input.type === 'checkbox' ? (input.checked ? '1' : '0') : input.value.trim();
      if (!/^-?\d+$/.test(value)) return;
      const key = state.read.keys.find((k) => k.section === input.dataset.section && k.key === input.dataset.key);
      state.edited.add(keyId(key.section, key.key));
      state.text = withValue(state.text, key, value);
      $('text').value = state.text;
      changed();
    });
  }

  function showValues() {
    const form = $('form');
    for (const k of state.read.keys) {
      const id = keyId(k.section, k.key);
      const input = form.elements[id];
      if (!input) continue;
      const row = input.closest('.key');
      if (document.activeElement !== input) {
        if (input.type === 'checkbox') input.checked = k.value !== 0;
        else input.value = String(k.value);
      }
      const slider = row.querySelector('input[type=range]');
      if (slider) {
        const shipped = state.shipped ? state.shipped.get(id) : 0;
        slider.max = String(Math.max(60, 2 * Math.abs(shipped || 0), Math.abs(k.value)));
        slider.value = String(k.value);
      }
      const shipped = state.shipped ? state.shipped.get(id) : undefined;
      const t = state.table.byId.get(id);
      const shown = (v) => (t.kind === 'keycode' ? `${v} (${keyName(v)})` : String(v));
      row.querySelector('.facts').textContent =
        `Built-in default ${shown(t.default)}; shipped file ${shipped === undefined ? '-' : shown(shipped)}` +
        (k.found ? '' : '; not in this file, so the game takes the built-in default');
      row.classList.toggle('missing', !k.found);
      row.classList.toggle('edited', state.edited.has(id));
    }
  }

  // ---- Findings ----

  function showFindings(json) {
    const body = $('findings').querySelector('.body');
    body.textContent = '';
    const findings = JSON.parse(json).findings;
    $('findings').className = findings.some((f) => f.severity === 'error') ? 'errors' : findings.length ? 'warnings' : 'clean';
    if (findings.length === 0) {
      body.textContent = 'No problems found: the game reads this file as it says.';
      return;
    }
    const list = document.createElement('ul');
    for (const f of findings) {
      const item = document.createElement('li');
      // What a finding leads to stands indented beneath it (caused_by names it).
      item.className = f.caused_by === null || f.caused_by === undefined ? f.severity : `${f.severity} consequence`;
      const where = f.line > 0 ? `line ${f.line}: ` : '';
      item.textContent = `${f.severity}: ${where}${f.message}`;
      list.append(item);
    }
    body.append(list);
  }

  // ---- Figures ----

  function cell(row, text, className) {
    const td = document.createElement(row.parentElement && row.parentElement.tagName === 'THEAD' ? 'th' : 'td');
    td.textContent = text;
    if (className) td.className = className;
    row.append(td);
    return td;
  }

  function head(table, names) {
    table.textContent = '';
    const thead = table.createTHead();
    const row = thead.insertRow();
    for (const n of names) cell(row, n);
    return table.createTBody();
  }


  // The figures to tune by, worded by the simulator; a row outside its target is marked.
  function showFigures(spread, done) {
    const body = head($('figures-table'), ['What', 'This file', '8 evenings in 10', 'Target', 'Set by']);
    for (const r of spread.tuning || []) {
      const row = body.insertRow();
      row.className = r.outside ? 'outside' : '';
      cell(row, r.label);
      cell(row, r.text, 'num');
      cell(row, r.range_text || '', 'num');
      cell(row, r.target_text + (r.outside ? ' (outside)' : ''));
      cell(row, r.keys_text, 'keys');
    }
    $('figures-note').textContent = done
      ? `All ${spread.runs} simulated evenings taken together (seeds ${spread.first_seed} to ${spread.first_seed + spread.runs - 1}): the time spent in each situation per event. The range is the one 8 evenings in 10 fall in.`
      : `${spread.runs} of ${EVENINGS} evenings so far; the spread fills in as they come.`;
  }

  // The figures to tune by that moved against the file the player started from, as --compare
  // words them; a change beyond the spread of the evenings is marked.
  function showChanges(compare) {
    const body = head($('changes-table'), ['What', state.start.name, 'This file', '']);
    let shown = 0;
    for (const c of compare.tuning_changes || []) {
      if (c.a_text === c.b_text) continue;
      const row = body.insertRow();
      row.className = c.beyond_spread ? 'beyond' : '';
      cell(row, c.label);
      cell(row, c.a_text, 'num');
      cell(row, c.b_text, 'num');
      cell(row, c.beyond_spread ? '*' : '');
      ++shown;
    }
    $('changes-note').textContent = shown === 0
      ? `No figure moved against ${state.start.name}.`
      : `Against ${state.start.name}, over the same ${EVENINGS} evenings. A change marked * is larger than the spread: each median lies outside the other's range.`;
  }

  // ---- Runs of evenings ----

  function evenings(name, bytes, progress) {
    const jobs = [];
    for (let s = 0; s < EVENINGS; ++s) {
      jobs.push(state.pool.submit('wm_evening', [name, bytes, FIRST_SEED + s]).then((a) => {
        if (a !== null && progress) progress(FIRST_SEED + s, a);
        return a;
      }));
    }
    return Promise.all(jobs);
  }

  function spreadOf(name, figures) {
    return JSON.parse(call(state.module, 'wm_spread', [name, JSON.stringify(figures)]));
  }

  async function runEvenings() {
    const run = ++state.run;
    state.pool.cancel();
    const bytes = bytesNow();
    const name = state.name;
    const arrived = new Map();
    const started = performance.now();
    status('Simulating the evening…');
    const all = await evenings(name, bytes, (seed, answer) => {
      if (run !== state.run) return;
      arrived.set(seed, JSON.parse(answer));
      const figures = [...arrived.keys()].sort((a, b) => a - b).map((s) => arrived.get(s));
      showFigures(spreadOf(name, figures), false);
      if (arrived.size === 1) {
        window.tunerTimes = { firstEveningMs: performance.now() - started };
        state.pool.submit('wm_page', [name, bytes, seed]).then((page) => {
          if (page !== null && run === state.run) $('report').srcdoc = page;
        });
      }
    });
    if (run !== state.run || all.some((a) => a === null)) return;
    const figures = all.map((a) => JSON.parse(a));
    showFigures(spreadOf(name, figures), true);
    window.tunerTimes.allEveningsMs = performance.now() - started;
    const startFigures = await state.start.figures;
    if (run !== state.run || !startFigures) return;
    showChanges(JSON.parse(call(state.module, 'wm_compare', [state.start.name, name, JSON.stringify(startFigures), JSON.stringify(figures)])));
    status(`Done: ${EVENINGS} evenings in ${((performance.now() - started) / 1000).toFixed(1)} s.`);
    document.body.dataset.settled = String(run);
  }

  // ---- Changes to the file ----

  let textTimer = 0;

  function changed() {
    const bytes = bytesNow();
    state.read = JSON.parse(call(state.module, 'wm_read', [bytes]));
    showValues();
    showFindings(call(state.module, 'wm_check', [state.name, bytes]));
    $('save').disabled = false;
    runEvenings().catch((e) => status(`The simulator failed: ${e.message}`));
  }

  // A text box hands back its text with every line end made LF. The lines the player left alone
  // keep the file's own line ends, and lines they typed take the file's usual one, so that Save
  // changes only what they edited.
  function keepLineEnds(value, old) {
    const oldEnds = old.match(/\r\n|\n|\r/g) || [];
    const was = old.split(/\r\n|\n|\r/);
    const now = value.split('\n');
    let same = 0;
    while (same < now.length && same < was.length && now[same] === was[same]) ++same;
    let sameEnd = 0;
    while (sameEnd < now.length - same && sameEnd < was.length - same &&
           now[now.length - 1 - sameEnd] === was[was.length - 1 - sameEnd]) ++sameEnd;
    const shift = was.length - now.length;
    const usual = lineEnd(splitLines(old));
    let text = now[0];
    for (let i = 0; i + 1 < now.length; ++i) {
      const end = i < same ? oldEnds[i] : i + 1 >= now.length - sameEnd ? oldEnds[i + shift] : usual;
      text += (end ?? usual) + now[i + 1];
    }
    return text;
  }

  $('text').addEventListener('input', () => {
    clearTimeout(textTimer);
    textTimer = setTimeout(() => {
      state.text = keepLineEnds($('text').value, state.text);
      changed();
    }, 300);
  });

  function startFrom(name, bytes) {
    const doc = decode(bytes);
    state.name = name;
    state.encoding = doc.encoding;
    state.text = doc.text;
    state.edited.clear();
    $('text').value = state.text;
    state.start = { name, bytes };
    // The start file's evenings come after the first evening of the current one.
    state.start.figures = new Promise((resolve) => setTimeout(resolve, 0))
      .then(() => evenings(name, bytes))
      .then((all) => (all.some((a) => a === null) ? null : all.map((a) => JSON.parse(a))));
    changed();
  }

  // ---- Save ----

  $('save').addEventListener('click', () => {
    const blob = new Blob([bytesNow()], { type: 'application/octet-stream' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = state.name.replace(/^.*[\\/]/, '') || 'Wobblemere.ini';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });

  // ---- Opening a file ----

  // A file chosen or dropped before the simulator has loaded waits for it: init() starts from it
  // instead of the shipped file.
  let pending = null;
  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!state.pool) pending = { name: file.name, bytes };
    else startFrom(file.name, bytes);
  }

  $('file').addEventListener('change', (e) => { if (e.target.files[0]) openFile(e.target.files[0]); });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
  });
  for (const b of document.querySelectorAll('[data-start]')) {
    b.addEventListener('click', () => {
      const which = b.dataset.start;
      const name = which === 'shipped' ? 'Wobblemere.ini' : `${which}.ini`;
      const bytes = new TextEncoder().encode(DATA.files[which]);
      if (!state.pool) pending = { name, bytes };
      else startFrom(name, bytes);
    });
  }

  // ---- Start ----

  async function init() {
    state.module = await WobblemereSim({});
    state.table = JSON.parse(call(state.module, 'wm_table', []));
    $('version').textContent = state.table.version;
    state.table.byId = new Map();
    for (const s of state.table.sections) for (const k of s.keys) state.table.byId.set(keyId(s.name, k.key), k);
    const shipped = JSON.parse(call(state.module, 'wm_read', [new TextEncoder().encode(DATA.files.shipped)]));
    state.shipped = new Map(shipped.keys.map((k) => [keyId(k.section, k.key), k.value]));
    buildForm();

    const cores = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 8));
    try {
      const pool = new Pool(cores);
      await pool.ready(30000);
      state.pool = pool;
      $('threads').textContent = `Evenings run on ${cores} worker${cores === 1 ? '' : 's'}.`;
    } catch (e) {
      state.pool = new OneThread(state.module);
      $('threads').textContent = (location.protocol === 'file:'
        ? 'This browser runs no workers for a page opened from a file'
        : `The workers did not start (${e.message})`) +
        ', so the evenings run on the page itself, one after another: slower, and the page may pause while each ' +
        'runs. Serving the folder from a web server, or another browser, makes it quicker.';
    }
    if (pending) startFrom(pending.name, pending.bytes);
    else startFrom('Wobblemere.ini', new TextEncoder().encode(DATA.files.shipped));
  }

  init().catch((e) => status(`The tuner could not start: ${e.message}`));
})();
