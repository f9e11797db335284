// The tuner page: the player's Wobblemere.ini as a form and as text, kept in step both ways; the
// settings checker's findings; the simulated evening's figures over many evenings, recomputed once
// a change settles; what changed against the file they started from; and Save, which writes the
// file back changing only the values they edited.
//
// Everything that knows the game - which keys there are, how the game reads a value and where a
// value goes in the file, the checker, the simulated evening and the figures - is the simulator
// compiled to WebAssembly (wobblemere-web.js); this file only shows its answers. Evenings run in
// Web Workers started from a Blob (so also for a page opened from a file), one module instance
// each, as many as the machine has cores; only a browser that refuses them gets the evenings on
// the page's own thread, and the page says so.
//
// Every part of the page that describes the file carries the version of the text it describes;
// a part left from an earlier version is greyed and says so until its new answer comes, and a
// file that fails clears every part, so that nothing shown is taken for the file named on the page.
'use strict';

const $ = (id) => document.getElementById(id);
const DATA = window.WOBBLEMERE_TUNER_DATA;
// The seed of the evening the report frame shows.
const FIRST_SEED = 1;
// A value settles on Enter, on leaving its box, or after this long without a keystroke.
const SETTLE_MS = 400;
const ADVICE = 'Open another settings file, or start from the shipped file.';

// ---- The simulator's code, for the page and its workers ----

// The module's WebAssembly sits in wobblemere-web.js as base64 (SINGLE_FILE), so that a page
// opened from a file fetches nothing. It is compiled once; the page's instance and every
// worker's are made from that, and a worker started again after a cancel is ready at once. The
// workers get the module's JavaScript without the base64, which they do not need.
function moduleCode() {
  const factory = WobblemereSim.toString();
  const found = /(wasmBinaryFile=")data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)"/.exec(factory);
  if (!found) throw new Error('the simulator\'s WebAssembly is not where this page looks for it');
  const raw = atob(found[2]);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  const lean = factory.slice(0, found.index) + found[1] + 'data:application/octet-stream;base64,"' +
    factory.slice(found.index + found[0].length);
  return { bytes, factory: lean };
}

// The Blob a worker starts from: the module's JavaScript, the calls into it and the worker's
// loop, all text this page already holds.
function workerSource(factory) {
  return [
    'var _scriptDir = undefined;',
    `var WobblemereSim = ${factory};`,
    callWobblemere.toString(),
    newWobblemere.toString(),
    `(${wobblemereWorker.toString()})();`,
  ].join('\n');
}

const call = (fn, args) => callWobblemere(state.module, fn, args);

// ---- The evening runner ----

// A worker as a lane of the runner. A worker that fails is started again; abort() stops the job
// in progress by ending the worker. The lane then rests until the runner has work for it again
// (wake), so that no new worker takes the processor from the page while the player types; the
// compiled module makes the new one ready within a few milliseconds.
class WorkerLane {
  constructor(url, compiled, onReady, onFailed) {
    Object.assign(this, { url, compiled, onReady, onFailed, worker: null, ready: false, pending: null });
    this.start();
  }

  start() {
    if (this.worker) this.worker.terminate();
    this.ready = false;
    const w = new Worker(this.url);
    this.worker = w;
    w.onmessage = (e) => this.message(w, e.data);
    w.onerror = (e) => {
      e.preventDefault();
      this.down(w, e.message || 'a worker stopped');
    };
    w.postMessage({ compiled: this.compiled });
  }

  message(w, m) {
    // The runner runs no search: a progress message is not its jobs'.
    if (w !== this.worker || m.progress !== undefined) return;
    if (m.ready) {
      this.ready = true;
      this.onReady(this);
    } else if (m.failed) {
      this.down(w, m.failed);
    } else if (this.pending) {
      const { resolve, reject } = this.pending;
      this.pending = null;
      if (m.answer !== undefined) {
        resolve(m.answer);
        return;
      }
      // A module that failed may have aborted: the next job gets a new one.
      reject(new Error(m.error));
      this.start();
    }
  }

  // A worker that failed: its job fails with it, and a worker that had started is started again.
  down(w, why) {
    if (w !== this.worker) return;
    const had = this.ready;
    if (this.pending) this.pending.reject(new Error(why));
    this.pending = null;
    if (had) this.start();
    else this.onFailed(this, new Error(why));
  }

  run(fn, args) {
    return new Promise((resolve, reject) => {
      this.pending = { resolve, reject };
      this.worker.postMessage({ fn, args });
    });
  }

  abort() {
    this.pending = null;
    this.ready = false;
    this.worker.terminate();
    this.worker = null;
  }

  wake() {
    if (!this.worker) this.start();
  }
}

// The page's own thread as the one lane, for a browser that refuses workers: one job at a time,
// each from a timer, so that the page answers the player between two evenings.
class PageLane {
  constructor() { this.ready = true; }

  run(fn, args) {
    return new Promise((resolve, reject) => {
      this.timer = setTimeout(() => {
        try { resolve(call(fn, args)); } catch (e) { reject(e); }
      }, 0);
    });
  }

  abort() { clearTimeout(this.timer); }

  wake() {}
}

// Runs jobs (an export and its arguments) on its lanes in the order they were submitted. Each
// job resolves with its answer, or with null once cancel() has ended it; cancel() drops the jobs
// waiting and aborts those in progress.
class Runner {
  constructor() {
    this.lanes = [];
    this.queue = [];
  }

  // A job, after those waiting; with `first`, before them.
  submit(fn, args, first = false) {
    return new Promise((resolve, reject) => {
      const job = { fn, args, resolve, reject };
      if (first) this.queue.unshift(job);
      else this.queue.push(job);
      this.pump();
    });
  }

  // Evenings of the figures spread over the lanes, one evening a message (the figures' and the
  // search's alike). `jobs` are wm_figures_plan's entries, {situation, minutes, seed}, run in the
  // order given; onEach(index, sums) is called as each evening's sums come (wm_situation_evening's
  // JSON text), in whatever order the lanes finish them. Resolves with every job's sums in the
  // order of `jobs`, or with null once cancel() has ended it (a newer edit, a file opened): after
  // that onEach is not called again. Rejects when an evening or onEach fails, its other evenings
  // dropped. The promise's stop() drops its evenings not yet begun (those running finish unheard
  // of, and the promise stays unsettled), for a caller that no longer wants them.
  // Jobs submitted before it run first; those after it, after its evenings.
  runEvenings(bytes, jobs, onEach = () => {}) {
    let mine = [];
    const ran = new Promise((resolve, reject) => {
      const sums = new Array(jobs.length).fill(null);
      let left = jobs.length;
      let over = false;
      if (left === 0) resolve(sums);
      mine = jobs.map((j, i) => ({
        fn: 'wm_situation_evening',
        args: [bytes, j.situation, j.minutes, j.seed],
        resolve: (answer) => {
          if (over) return;
          if (answer === null) {
            over = true;
            resolve(null);
            return;
          }
          sums[i] = answer;
          try {
            onEach(i, answer);
          } catch (e) {
            fail(e);
            return;
          }
          if (--left === 0) {
            over = true;
            resolve(sums);
          }
        },
        reject: (e) => fail(e),
      }));
      const fail = (e) => {
        if (over) return;
        over = true;
        this.queue = this.queue.filter((q) => !mine.includes(q));
        reject(e);
      };
      this.queue.push(...mine);
      this.pump();
    });
    ran.stop = () => { this.queue = this.queue.filter((q) => !mine.includes(q)); };
    return ran;
  }

  // Lanes resting since a cancel made ready for work about to come.
  wake() {
    for (const lane of this.lanes) lane.wake();
  }

  cancel() {
    for (const job of this.queue.splice(0)) job.resolve(null);
    for (const lane of this.lanes) {
      if (!lane.job) continue;
      lane.job.resolve(null);
      lane.job = null;
      lane.abort();
    }
  }

  pump() {
    for (const lane of this.lanes) {
      if (lane.job || this.queue.length === 0) continue;
      if (!lane.ready) {
        lane.wake();
        continue;
      }
      const job = this.queue.shift();
      lane.job = job;
      const settle = (how, value) => {
        if (lane.job !== job) return;
        lane.job = null;
        job[how](value);
        this.pump();
      };
      lane.run(job.fn, job.args).then((a) => settle('resolve', a), (e) => settle('reject', e));
    }
  }
}

// Starts `count` workers; resolves once each has its module, or rejects when one cannot start.
// A worker that cannot start again later leaves the runner; `lost` is told when none is left.
function startWorkers(runner, url, count, timeoutMs, lost) {
  return new Promise((resolve, reject) => {
    let waiting = count;
    let started = false;
    const timer = setTimeout(() => reject(new Error(`the workers did not start within ${timeoutMs / 1000} s`)), timeoutMs);
    const ready = (lane) => {
      runner.pump();
      if (lane.counted) return;
      lane.counted = true;
      if (--waiting === 0) {
        started = true;
        clearTimeout(timer);
        resolve();
      }
    };
    const failed = (lane, e) => {
      if (!started) {
        clearTimeout(timer);
        reject(e);
        return;
      }
      runner.lanes = runner.lanes.filter((l) => l !== lane);
      if (runner.lanes.length === 0) lost(e);
    };
    try {
      for (let i = 0; i < count; ++i) runner.lanes.push(new WorkerLane(url, state.compiled, ready, failed));
    } catch (e) {
      failed(null, e);
    }
  });
}

// ---- The file's bytes and its text ----

// The text of a file, and how to turn text back into the same kind of bytes: the byte-order mark
// decides as it does for the game; a file without one is UTF-8 when it reads as such, otherwise
// one byte per character, so that bytes the page does not touch are written back as they were.
function decode(bytes) {
  const starts = (...b) => b.every((v, i) => bytes[i] === v);
  const text = (encoding, skip, fatal) =>
    new TextDecoder(encoding, { fatal, ignoreBOM: true }).decode(bytes.subarray(skip));
  if (starts(0xef, 0xbb, 0xbf)) return { encoding: 'utf8bom', text: text('utf-8', 3, false) };
  if (starts(0xff, 0xfe)) return { encoding: 'utf16le', text: text('utf-16le', 2, false) };
  if (starts(0xfe, 0xff)) return { encoding: 'utf16be', text: text('utf-16be', 2, false) };
  try {
    return { encoding: 'utf8', text: text('utf-8', 0, true) };
  } catch (e) {
    return { encoding: 'bytes', text: latin1(bytes) };
  }
}

// One character per byte (TextDecoder's "latin1" is windows-1252, which maps some bytes elsewhere).
function latin1(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
  return parts.join('');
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
    case 'bytes': return Uint8Array.from(text, (ch) => (ch.charCodeAt(0) <= 0xff ? ch.charCodeAt(0) : 0x3f));
    default: return new TextEncoder().encode(text);
  }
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
  const count = (end) => oldEnds.filter((e) => e === end).length;
  const [crlf, lf, cr] = [count('\r\n'), count('\n'), count('\r')];
  const usual = lf > crlf && lf >= cr ? '\n' : cr > crlf && cr > lf ? '\r' : '\r\n';
  let text = now[0];
  for (let i = 0; i + 1 < now.length; ++i) {
    const end = i < same ? oldEnds[i] : i + 1 >= now.length - sameEnd ? oldEnds[i + shift] : usual;
    text += (end ?? usual) + now[i + 1];
  }
  return text;
}

// ---- State ----

const state = {
  module: null,      // the page's own module instance: the table, reading, checking, editing
  compiled: null,    // the module's WebAssembly, compiled once
  workerUrl: null,   // the Blob every worker starts from (the runner's and the search's)
  runner: null,
  table: null,       // sections and keys, from the settings table
  start: null,       // the file the player started from: { name, bytes, figures: its figures (wm_figures_from), once measured }
  shown: null,       // the figures in the table (shownFigures), judged again when a target changes
  measured: null,    // the latest text's figures once all measured: { bytes, figures }
  figureRows: null,  // each figure's situation, by the figure's name (wm_figure_rows)
  name: 'Wobblemere.ini',
  encoding: 'utf8',
  text: '',
  version: 0,        // of the text: every change counts one
  settled: -1,       // the version whose findings and evenings are under way or shown
  textTyped: false,  // the text box holds typing not yet taken into `text`
  read: null,        // what the game reads from the current text
  edited: new Set(), // keys the player changed with the form
  shipped: null,     // values of the shipped file, by section/key
  failed: false,     // the file in front of the player could not be shown
};

const keyId = (section, key) => `${section}/${key}`;
const bytesNow = () => encode(state.encoding, state.text);

function showStatus(text) { $('status').textContent = text; }

// A new version of the text, or a new file: the page says which version it now shows.
function bump() {
  ++state.version;
  document.body.dataset.version = String(state.version);
}

// The parts of the page that describe the file, each marked with the version it describes.
const PARTS = ['findings', 'figures', 'changes', 'evening'];

function describe(part, version) {
  $(part).dataset.version = String(version);
  $(part).classList.toggle('stale', version !== state.version);
}

function markStale() {
  for (const part of PARTS) $(part).classList.toggle('stale', $(part).dataset.version !== String(state.version));
}

// What these parts showed about the earlier file or text taken away.
function clearParts(parts = PARTS) {
  const clear = {
    findings: () => { $('findings').querySelector('.body').textContent = ''; $('findings').className = ''; },
    figures: () => { $('figures-table').textContent = ''; $('figures-note').textContent = ''; },
    changes: () => { $('changes-table').textContent = ''; $('changes-note').textContent = ''; },
    evening: () => { $('report').srcdoc = ''; },
  };
  for (const part of parts) {
    clear[part]();
    delete $(part).dataset.version;
  }
  markStale();
}

// The form and the text box take edits only while a file is open and read.
function setEditable(on) {
  for (const el of $('form').elements) el.disabled = !on;
  $('text').disabled = !on;
}

function showName(detail) {
  $('file-name').textContent = state.name;
  $('file-detail').textContent = detail;
}

// A failure, in words, with what the player can do; what the page showed before is gone.
function showFailure(what, e, keepFile) {
  if (state.runner) state.runner.cancel();
  if (keepFile) {
    clearParts(['figures', 'changes', 'evening']);
  } else {
    clearParts();
    state.failed = true;
    setEditable(false);
    $('text').value = '';
    $('save').disabled = true;
  }
  const why = e && e.message ? ` (${e.message})` : '';
  showStatus(`${what}${why}. ${ADVICE}`);
  document.body.dataset.failed = String(state.version);
}

// ---- The form ----

function keyName(code) {
  if (code >= 0x41 && code <= 0x5a) return `the ${String.fromCharCode(code)} key`;
  if (code >= 0x30 && code <= 0x39) return `the ${String.fromCharCode(code)} key`;
  if (code >= 0x70 && code <= 0x87) return `F${code - 0x6f}`;
  if (code === 0) return 'none';
  return `key code ${code}`;
}

function keyInputs(section, k) {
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
  if (k.kind !== 'ticks' && k.kind !== 'seconds') return [input, null];
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.min = '0';
  slider.step = '1';
  slider.setAttribute('aria-label', `${k.key} (slider)`);
  slider.dataset.for = input.name;
  return [input, slider];
}

function keyRow(section, k) {
  const row = document.createElement('div');
  row.className = 'key';
  row.id = `key-${section.name}-${k.key}`;
  const [input, slider] = keyInputs(section, k);
  const label = document.createElement('label');
  const name = document.createElement('code');
  name.textContent = k.key;
  label.append(input, ' ', name);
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
  if (slider) row.append(slider);
  row.append(about, facts, more);
  return row;
}

function buildForm() {
  const form = $('form');
  form.textContent = '';
  for (const section of state.table.sections) {
    const fieldset = document.createElement('fieldset');
    const legend = document.createElement('legend');
    legend.textContent = `[${section.name}]`;
    fieldset.append(legend);
    for (const k of section.keys) fieldset.append(keyRow(section, k));
    form.append(fieldset);
  }
  setEditable(false);
  form.addEventListener('input', formInput);
  // A value settles when its box is left (Tab), a slider let go, or on Enter.
  form.addEventListener('change', settleNow);
  form.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); settleNow(); } });
}

// A value typed in the form goes into the text at once, where the game reads it (the module's
// wm_set); the rest follows when it settles.
function formInput(e) {
  const target = e.target;
  const input = target.dataset.for ? $('form').elements[target.dataset.for] : target;
  if (target.dataset.for) input.value = target.value;
  if (!input || !input.dataset.key || state.failed) return;
  const value = input.type === 'checkbox' ? (input.checked ? '1' : '0') : input.value.trim();
  if (!/^-?\d+$/.test(value)) return;
  takeTyping();
  try {
    state.text = call('wm_set', [new TextEncoder().encode(state.text), input.dataset.section, input.dataset.key, value]);
  } catch (err) {
    pageModuleFailed(err);
    return;
  }
  state.edited.add(keyId(input.dataset.section, input.dataset.key));
  $(input.closest('.key').id).classList.add('edited');
  $('text').value = state.text;
  changed();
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
    const shipped = state.shipped ? state.shipped.get(id) : undefined;
    const slider = row.querySelector('input[type=range]');
    if (slider) {
      slider.max = String(Math.max(60, 2 * Math.abs(shipped || 0), Math.abs(k.value)));
      slider.value = String(k.value);
    }
    const t = state.table.byId.get(id);
    const shown = (v) => (t.kind === 'keycode' ? `${v} (${keyName(v)})` : String(v));
    const facts = `Built-in default ${shown(t.default)}; shipped file ${shipped === undefined ? '-' : shown(shipped)}` +
      (k.found ? '' : '; not in this file, so the game takes the built-in default');
    // Only what changed is written: each write costs the page a layout while the player types.
    const factsLine = row.querySelector('.facts');
    if (factsLine.textContent !== facts) factsLine.textContent = facts;
    row.classList.toggle('missing', !k.found);
    row.classList.toggle('edited', state.edited.has(id));
  }
}

// ---- Findings ----

function showFindings(json, version) {
  const body = $('findings').querySelector('.body');
  body.textContent = '';
  const findings = JSON.parse(json).findings;
  $('findings').className = findings.some((f) => f.severity === 'error') ? 'errors' : findings.length ? 'warnings' : 'clean';
  describe('findings', version);
  if (findings.length === 0) {
    body.textContent = `No problems found: the game reads ${state.name} as it says.`;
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

// The figures to tune by, each measured on the evenings made for its situation (the rows
// wobblemere-sim --json gives and the search measures by), held to the targets typed; a row
// outside its target is marked. While a row's situation is still being measured the row says on
// how many of its evenings it stands, so that no figure so far passes for the final one. The
// rows, their Target boxes and their "Set by" links are targets.js's (TunerFigures).
function showFigures(measured) {
  const held = JSON.parse(call('wm_figures_held', [measured.name, measured.seeds, TunerFigures.targetsJson()]));
  const rows = held.tuning || [];
  const { progress } = measured;
  for (const r of rows) {
    const p = progress.get(state.figureRows.get(r.name));
    if (p && p.done < p.of) r.measuring = { done: p.done, of: p.of };
  }
  TunerFigures.show($('figures-table'), rows);
  const about = `(${measured.evenings} simulated evenings in all), with the interval that holds the true figure nine ` +
    'times in ten (a figure\'s range over 8 evenings in 10 shows when you point at its interval).';
  $('figures-note').textContent = measured.total > measured.evenings
    ? `Measuring each figure with ${measured.name} on evenings made for its situation: ${measured.evenings} of ` +
      `${measured.total} evenings done; a figure still being measured says on how many of its evenings it stands so far.`
    : `Each figure measured with ${measured.name} on evenings made for its situation ${about}`;
  describe('figures', measured.version);
}

// A provisional table costs the page a wm_figures_from, a table update and the layout after it,
// on a machine whose cores the workers are using: after the first, at most one every
// PROVISIONAL_GAP_MS, and when one took long (a huge file read again each time) the next waits a
// few times as long, so that the page keeps most of its thread for the player and the processor
// for the evenings.
const PROVISIONAL_SHARE = 4;
const PROVISIONAL_GAP_MS = 250;

// One file's figures, measured on the runner's lanes one evening a message: the plan from the
// page's module, then each evening's sums as they come, and the figures from the evenings done
// (wm_figures_from) handed to onSome as they come (throttled, see PROVISIONAL_GAP_MS) with how many
// of each situation's evenings are done. Resolves with the figures over them all ({tuning,
// evenings, seeds, progress, total}), or with null when a newer edit or file cancelled the runs.
function measureFigures(name, bytes, onSome) {
  const jobs = JSON.parse(call('wm_figures_plan', [bytes]));
  const sums = new Array(jobs.length).fill(null);
  const from = () => {
    const answer = JSON.parse(call('wm_figures_from', [name, bytes, `[${sums.map((x) => x ?? 'null').join(',')}]`]));
    const progress = new Map();
    jobs.forEach((j, i) => {
      const p = progress.get(j.situation) || { done: 0, of: 0 };
      p.of += 1;
      if (sums[i] !== null) p.done += 1;
      progress.set(j.situation, p);
    });
    // The plan and each evening's sums go with the figures, so that the search can take a
    // measurement of these bytes it asks for again from them.
    return Object.assign(answer, { progress, total: jobs.length, jobs, sums: sums.slice() });
  };
  let done = 0;
  let quietUntil = 0;
  return state.runner.runEvenings(bytes, jobs, (i, answer) => {
    sums[i] = answer;
    if (!onSome || ++done === jobs.length || performance.now() < quietUntil) return;
    const began = performance.now();
    onSome(from());
    const took = performance.now() - began;
    quietUntil = performance.now() + Math.max(PROVISIONAL_GAP_MS, PROVISIONAL_SHARE * took);
  }).then((all) => (all === null ? null : from()));
}

// The figures as the table shows them, kept so that a target typed judges them again.
function shownFigures(run, answer) {
  return {
    name: run.name, seeds: JSON.stringify(answer.seeds), evenings: answer.evenings, total: answer.total,
    progress: answer.progress, version: run.version,
  };
}

// This text's figures, its evenings spread over the runner's lanes (so a newer edit cancels them
// with the report page), the table updated as they come; null when they were cancelled. The start
// file's figures, once measured, are taken as they are: the same bytes give the same figures.
// onFirst is told as each table is shown (at once for figures in hand).
function currentFigures(run, known, onFirst) {
  $('figures-note').textContent = `Measuring each figure with ${run.name} on evenings made for its situation…`;
  if (known) onFirst();
  const some = (answer) => {
    if (run.version !== state.version) return;
    onFirst();
    state.shown = shownFigures(run, answer);
    showFigures(state.shown);
    if (window.tunerTimes.firstFiguresMs === undefined) window.tunerTimes.firstFiguresMs = performance.now() - run.started;
  };
  const measured = known ? Promise.resolve(known) : measureFigures(run.name, run.bytes, some);
  return measured.then((answer) => {
    if (answer === null || run.version !== state.version) return null;
    some(answer);
    window.tunerTimes.figuresMs = performance.now() - run.started;
    return answer;
  });
}

// The keys changed and the figures that moved against the file the player started from, each
// figure with its 90% interval on the figures' own evenings (wm_figures_from's seeds for both
// files, the same seeds on both sides); marked only when it moved beyond that precision
// (targets.js).
function showChanges(before, all, run) {
  if (!state.start.read) state.start.read = JSON.parse(call('wm_read', [state.start.bytes]));
  const answer = JSON.parse(call('wm_figure_changes', [state.start.name, run.name, before, all]));
  TunerFigures.showChanges($('changes-table'), $('changes-note'), answer,
    TunerFigures.keysChanged(state.start.read, JSON.parse(call('wm_read', [run.bytes]))), state.start.name);
  describe('changes', run.version);
}

// ---- Runs of evenings ----

// The start file's figures (their seeds), kept once measured.
function startFigures() {
  const start = state.start;
  if (start.figures) return Promise.resolve(JSON.stringify(start.figures.seeds));
  return measureFigures(start.name, start.bytes, null).then((answer) => {
    if (answer === null) return null;
    start.figures = answer;
    return JSON.stringify(answer.seeds);
  });
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The figures of the current text, then the start file's figures when they are not this text's
// and not yet in hand, in that order of the runner's queue; the evening's report page goes to the
// front of the queue once the first evening's figures are shown, so that on any number of lanes
// the first figures come first and the page soon after. The page's checks and benchmarks
// read the times in window.tunerTimes: from the change settling to the first evening's figures
// shown (firstFiguresMs), to every figure shown (figuresMs) and to the report page shown (pageMs).
async function runEvenings() {
  state.runner.cancel();
  const run = { version: state.version, name: state.name, bytes: bytesNow(), started: performance.now() };
  const fresh = () => run.version === state.version;
  const isStart = sameBytes(run.bytes, state.start.bytes);
  showStatus('Simulating the evening…');
  window.tunerTimes = {};
  let drawing = false;
  const drawPage = () => {
    if (drawing) return;
    drawing = true;
    state.runner.submit('wm_page', [run.name, run.bytes, FIRST_SEED, 1 /* without its own figures table */], true).then((page) => {
      if (page === null || !fresh()) return;
      $('report').srcdoc = page;
      window.tunerTimes.pageMs = performance.now() - run.started;
      describe('evening', run.version);
    }).catch((e) => fresh() && showFailure(`The simulator could not draw the evening with ${run.name}`, e, true));
  };
  const figures = currentFigures(run, isStart ? state.start.figures : null, drawPage);
  const theirs = isStart ? null : startFigures();
  // Awaited only while this run is the latest; a failure after that is no one's to show.
  if (theirs) theirs.catch(() => {});
  const measured = await figures;
  if (!fresh() || measured === null) return;
  const all = JSON.stringify(measured.seeds);
  if (isStart) state.start.figures = measured;
  state.measured = { bytes: run.bytes, figures: measured };
  const before = isStart ? all : await theirs;
  if (!fresh() || before === null) return;
  showChanges(before, all, run);
  showStatus(`Done: the figures on ${measured.evenings} evenings made for them in ` +
    `${((performance.now() - run.started) / 1000).toFixed(1)} s.`);
  document.body.dataset.settled = String(run.version);
}

// ---- Changes to the file ----

let settleTimer = 0;

// The text changed: what the page shows about it is now of an earlier version, the runs for
// that version stop, and the rest waits for the change to settle.
function changed() {
  bump();
  markStale();
  state.runner.cancel();
  $('save').disabled = false;
  showStatus('Changed: the check and the evenings follow once the value settles (Enter, Tab or a pause).');
  clearTimeout(settleTimer);
  settleTimer = setTimeout(settleNow, SETTLE_MS);
}

// The text box's typing taken into the text, its line ends kept.
function takeTyping() {
  if (!state.textTyped) return;
  state.textTyped = false;
  state.text = keepLineEnds($('text').value, state.text);
}

// The current text checked and its evenings started, unless that is under way already.
function settleNow() {
  clearTimeout(settleTimer);
  takeTyping();
  if (state.failed || state.settled === state.version) return;
  state.settled = state.version;
  // Workers ended by the edit start again now, while the page checks the text, rather than once
  // their first evening is handed to them.
  state.runner.wake();
  const bytes = bytesNow();
  try {
    state.read = JSON.parse(call('wm_read', [bytes]));
    showValues();
    showFindings(call('wm_check', [state.name, bytes]), state.version);
  } catch (e) {
    pageModuleFailed(e);
    return;
  }
  const version = state.version;
  runEvenings().catch((e) => version === state.version && showFailure(`The simulator failed on ${state.name}`, e, true));
}

// The page's own module failed (it may have run out of memory on a huge file): the page says
// so, and makes a new instance for whatever the player does next.
function pageModuleFailed(e) {
  showFailure(`The page could not check ${state.name}`, e, false);
  newWobblemere(state.compiled).then((m) => { state.module = m; }, () => {});
}

$('text').addEventListener('input', () => {
  state.textTyped = true;
  changed();
});
$('text').addEventListener('change', settleNow);

// ---- Opening a file ----

function startFrom(name, bytes) {
  state.runner.cancel();
  clearTimeout(settleTimer);
  bump();
  state.name = name;
  state.failed = false;
  clearParts();
  const doc = decode(bytes);
  state.encoding = doc.encoding;
  state.text = doc.text;
  state.textTyped = false;
  state.edited.clear();
  state.start = { name, bytes, figures: null };
  showName(`${bytes.length.toLocaleString('en')} bytes`);
  setEditable(true);
  $('text').value = state.text;
  $('save').disabled = false;
  delete document.body.dataset.failed;
  settleNow();
}

// A file chosen or dropped before the simulator has loaded waits for it: init() starts from it
// instead of the shipped file.
let pending = null;
function openBytes(name, read) {
  const ready = () => state.runner !== null;
  read.then((bytes) => {
    if (!ready()) pending = { name, bytes };
    else startFrom(name, bytes);
  }, (e) => {
    if (!ready()) return;
    bump();
    state.name = name;
    showName('not read');
    showFailure(`The page could not read ${name}`, e, false);
  });
}

const openFile = (file) => openBytes(file.name, file.arrayBuffer().then((b) => new Uint8Array(b)));
// The chooser is emptied once a file is taken from it, so that choosing the same file again (to
// start over from it) opens it again rather than changing nothing.
$('file').addEventListener('change', (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (file) openFile(file);
});
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
});
for (const b of document.querySelectorAll('[data-start]')) {
  b.addEventListener('click', () => {
    const which = b.dataset.start;
    openBytes(which === 'shipped' ? 'Wobblemere.ini' : `${which}.ini`, Promise.resolve(new TextEncoder().encode(DATA.files[which])));
  });
}

// ---- Save ----

$('save').addEventListener('click', () => {
  takeTyping();
  const blob = new Blob([bytesNow()], { type: 'application/octet-stream' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = state.name.replace(/^.*[\\/]/, '') || 'Wobblemere.ini';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
});

// ---- Start ----

// Workers when the browser gives them; else the page's own thread, and one line that says so.
async function startRunner() {
  const cores = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 8));
  const runner = new Runner();
  const lost = (e) => {
    runner.lanes = [new PageLane()];
    runner.pump();
    $('threads').textContent = `The workers stopped (${e.message}), so the evenings now run on the page itself.`;
  };
  try {
    await startWorkers(runner, state.workerUrl, cores, 30000, lost);
    $('threads').textContent = `Evenings run on ${cores} worker${cores === 1 ? '' : 's'}, away from the page.`;
  } catch (e) {
    for (const lane of runner.lanes) if (lane.worker) lane.worker.terminate();
    runner.lanes = [new PageLane()];
    $('threads').textContent = `This browser refused the page its workers (${e.message}), so the evenings run on the ` +
      'page itself, one after another: slower, and the page may pause while each runs.';
  }
  return runner;
}

// ---- For targets.js and proposal.js (the Target column, "What changed", Find settings) ----

// A target typed or cleared: the figures in hand judged again, nothing run again. "What changed"
// does not depend on the targets, so it stays as it is.
function targetsChanged() {
  try {
    const shown = state.shown;
    if (shown && !state.failed && $('figures').dataset.version === String(shown.version)) showFigures(shown);
  } catch (e) {
    pageModuleFailed(e);
  }
}

// Values set from elsewhere (a proposal's "Use these"): each put in the text where the game reads
// it, as a value typed in the form is; the form and the text box follow and the evenings run.
function setValues(values) {
  if (state.failed) return false;
  takeTyping();
  try {
    for (const v of values) {
      const text = call('wm_set', [new TextEncoder().encode(state.text), v.section, v.key, String(v.value)]);
      state.text = text;
      state.edited.add(keyId(v.section, v.key));
    }
  } catch (err) {
    pageModuleFailed(err);
    return false;
  }
  $('text').value = state.text;
  changed();
  settleNow();
  return true;
}

// A key's control brought into view and given the focus ("Set by" in the figures table).
function focusKey(section, key) {
  const input = $('form').elements[keyId(section, key)];
  if (!input) return;
  const row = input.closest('.key');
  row.scrollIntoView({ block: 'center' });
  input.focus({ preventScroll: true });
  row.classList.add('sought');
  setTimeout(() => row.classList.remove('sought'), 1500);
}

// Evenings for the search (proposal.js): { sums, stop, held }, `sums` as runEvenings resolves, stop()
// dropping those not yet begun (those under way end on their own and are not heard). An evening
// the page has measured for the same bytes, in the figures in hand, is taken from them rather than
// run again (`held` of them): the same evening gives the same sums wherever it runs.
function searchEvenings(bytes, jobs, onEach) {
  const key = (j) => `${j.situation}/${j.minutes}/${j.seed}`;
  const held = new Map();
  for (const [heldBytes, f] of [[state.measured?.bytes, state.measured?.figures], [state.start?.bytes, state.start?.figures]]) {
    if (!f || !f.sums || !sameBytes(heldBytes, bytes)) continue;
    f.jobs.forEach((j, i) => { if (f.sums[i] !== null) held.set(key(j), f.sums[i]); });
  }
  const sums = jobs.map((j) => held.get(key(j)) ?? null);
  const rest = [];
  sums.forEach((x, i) => { if (x === null) rest.push(i); });
  sums.forEach((x, i) => { if (x !== null) onEach(i, x); });
  const ran = state.runner.runEvenings(bytes, rest.map((i) => jobs[i]), (k, answer) => onEach(rest[k], answer));
  return {
    sums: ran.then((got) => {
      if (got === null) return null;
      rest.forEach((i, k) => { sums[i] = got[k]; });
      return sums;
    }),
    stop: ran.stop,
    held: jobs.length - rest.length,
  };
}

function hooks() {
  return {
    call,
    targetsChanged,
    setValues,
    focusKey,
    workerUrl: () => state.workerUrl,
    compiled: () => state.compiled,
    encoding: () => state.encoding,
    // The text as it stands, typing taken in; null when no file is open.
    currentText: () => { takeTyping(); return state.failed ? null : state.text; },
    searchEvenings,
    // The file's version, which an edit or a file opened moves on.
    version: () => state.version,
  };
}

async function init() {
  const code = moduleCode();
  state.compiled = await WebAssembly.compile(code.bytes);
  state.workerUrl = URL.createObjectURL(new Blob([workerSource(code.factory)], { type: 'text/javascript' }));
  state.module = await newWobblemere(state.compiled);
  state.table = JSON.parse(call('wm_table', []));
  $('version').textContent = state.table.version;
  state.table.byId = new Map();
  for (const s of state.table.sections) for (const k of s.keys) state.table.byId.set(keyId(s.name, k.key), k);
  state.figureRows = new Map(JSON.parse(call('wm_figure_rows', [])).map((r) => [r.name, r.situation]));
  const shipped = JSON.parse(call('wm_read', [new TextEncoder().encode(DATA.files.shipped)]));
  state.shipped = new Map(shipped.keys.map((k) => [keyId(k.section, k.key), k.value]));
  buildForm();
  TunerFigures.attach(hooks());
  TunerFigures.listen($('figures-table'));
  state.runner = await startRunner();
  TunerSearch.attach(hooks());
  // For the browser check: the page module's heap in use, which a large file must give back.
  window.tunerHeapInUse = () => Number(call('wm_heap', []));
  if (pending) startFrom(pending.name, pending.bytes);
  else startFrom('Wobblemere.ini', new TextEncoder().encode(DATA.files.shipped));
}

init().catch((e) => showStatus(`The tuner could not start (${e.message}). Reload the page; if it fails again, ` +
  'try another browser, or check your settings with wobblemere-sim in the Preview folder.'));
