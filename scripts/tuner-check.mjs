// The tuner page in headless Chromium and headless Firefox, used as a player uses it, from both
// places a player opens it: as a file from the unpacked folder (file://) and from a web server
// (here one on 127.0.0.1). Both engines run the whole of it opened as a file, the usual way; served,
// a shorter round (the page starts on its workers, a file opened, one value changed).
//
// The whole round: the page starts on its workers; a CRLF Wobblemere.ini with its comments is
// opened while the shipped file's evenings still run (they must give way); values are edited
// through the form and through the text; the findings, the figures, what changed and the
// evening's page follow; Save writes the file back byte for byte but for the edited values; a
// keystroke in the form shows at once while evenings run; a 12 MB settings file and a 3 MB binary
// file are checked as the native checker checks them, and the page's module gives their memory
// back. All along, nothing on the page may describe another file or an older text unless it is
// marked as such, the page may fetch nothing but its own files, and any uncaught error or console
// error fails the check.
//
// The figures come evening by evening: every table shown before the last must say which of its
// figures are not final (a figure shown without those words must be the final one).
//
// It prints the times the page measured (from a change settling to the first evening's figures
// shown, to all its figures shown and to its evening's report page shown, a keystroke until it
// shows) beside the native
// `wobblemere-sim --ini FILE --json` (the same figures) timed in the same run, and leaves
// screenshots of each page (file.png, http.png, firefox-file.png, firefox-http.png, and each in
// screen-sized pieces).
//
// usage: node scripts/tuner-check.mjs PAGE_FOLDER SCREENSHOT_FOLDER [NATIVE_SIM]
//   PAGE_FOLDER        the built page (build/wasm/tuner-page)
//   SCREENSHOT_FOLDER  where the screenshots go (build/wasm/tuner-check)
//   NATIVE_SIM         wobblemere-sim to time the figures with (build/dev/simulator/wobblemere-sim)
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, extname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { bigFiles, captureSave, firstDifference, launch, until as waitUntil } from './browser-check.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const pageDir = resolve(process.argv[2] || join(root, 'build/wasm/tuner-page'));
const shotDir = resolve(process.argv[3] || join(root, 'build/wasm/tuner-check'));
const nativeSim = process.argv[4] ? resolve(process.argv[4]) : null;
const pageFile = join(pageDir, 'Wobblemere Tuner.html');
// Each wait for the page: two slow cores measuring two files' figures fit in it.
const STEP_MS = 120000;
const FIGURE = 'Falls walking very drunk';
// WOBBLEMERE_TUNER_ENGINES=firefox (or chromium) checks in one engine only, when working on the page.
const ENGINES = [
  { name: 'chromium', prefix: '' },
  { name: 'firefox', prefix: 'firefox-' },
].filter((e) => (process.env.WOBBLEMERE_TUNER_ENGINES || 'chromium,firefox').split(',').includes(e.name));

const say = (line) => console.log(`tuner-check: ${line}`);
const fail = (what) => { throw new Error(what); };
const need = (ok, what) => { if (!ok) fail(what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- The files a player opens ----

const shippedText = readFileSync(join(root, 'Wobblemere.ini'), 'latin1');
// With CRLF line ends, as Windows editors write them (the shipped file has LF): a text box hands
// its text back with LF, so a page that let that through into Save shows up only with CRLF.
const loadedLines = shippedText.replace(/\r\n/g, '\n').split('\n');

// The line (0-based) of KEY in [SECTION] of the loaded file, so that edits and the expected bytes
// follow the file as it is.
function lineOf(section, key) {
  let inside = false;
  for (let i = 0; i < loadedLines.length; ++i) {
    const l = loadedLines[i].trim();
    if (l.startsWith('[')) inside = l === `[${section}]`;
    else if (inside && l.startsWith(`${key}=`)) return i;
  }
  return fail(`Wobblemere.ini has no ${key} in [${section}]`);
}
const VD = 'VERY_DRUNK';
const lines = { min: lineOf(VD, 'MIN_TIME'), max: lineOf(VD, 'MAX_TIME'), down: lineOf(VD, 'STAY_DOWN_MAX') };
const valueAt = (i) => Number(loadedLines[i].split('=')[1]);
const was = { min: valueAt(lines.min), max: valueAt(lines.max), down: valueAt(lines.down) };
const minWrong = was.max + 40;       // above MAX_TIME: the checker must say so
const [minNew, maxNew] = [30, 40];   // a walking fall three times as often
const downNew = was.down + 2;

// The loaded file with these lines' values replaced and nothing else touched.
function expectedBytes(changes) {
  const out = loadedLines.slice();
  for (const [i, v] of changes) out[i] = out[i].replace(/=.*$/, `=${v}`);
  return Buffer.from(out.join('\r\n'), 'latin1');
}

const work = mkdtempSync(join(tmpdir(), 'wobblemere-tuner-check-'));
const files = { ini: join(work, 'ini', 'Wobblemere.ini'), big: join(work, 'big', 'Padded.ini'), binary: join(work, 'bin', 'Wobblemere.asi') };
function writeFixtures() {
  for (const f of Object.values(files)) mkdirSync(dirname(f), { recursive: true });
  writeFileSync(files.ini, expectedBytes([]));
  const { padded, binary } = bigFiles(expectedBytes([]));
  writeFileSync(files.big, padded);
  writeFileSync(files.binary, binary);
}

// ---- A web server for the page's folder ----

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };
const served = [];
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  served.push(path);
  const file = resolve(pageDir, '.' + path);
  if (!(file + sep).startsWith(pageDir + sep) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
  res.end(readFileSync(file));
});

// ---- Waiting on the page ----

const until = (what, poll, ms = STEP_MS) => waitUntil(what, poll, ms);

// What the page shows, read in the page.
function readPage() {
  const $ = (id) => document.getElementById(id);
  if (document.readyState !== 'complete' || !$('status')) return null;
  const rows = (table) => [...table.querySelectorAll('tbody tr')].map((r) => ({
    cells: [...r.cells].map((c) => c.textContent), outside: r.classList.contains('outside'),
  }));
  const part = (id) => ({ version: $(id).dataset.version ?? null, stale: $(id).classList.contains('stale') });
  const report = $('report');
  const reportDoc = report.contentDocument;
  return {
    status: $('status').textContent,
    threads: $('threads').textContent,
    name: $('file-name').textContent,
    version: document.body.dataset.version || '',
    settled: document.body.dataset.settled || '',
    parts: { findings: part('findings'), figures: part('figures'), changes: part('changes'), evening: part('evening') },
    findingsClass: $('findings').className.replace(/\s*stale\s*/, ''),
    findings: [...$('findings').querySelectorAll('.body li')].map((li) => li.textContent),
    findingsText: $('findings').querySelector('.body').textContent,
    figures: rows($('figures-table')),
    figuresNote: $('figures-note').textContent,
    changes: rows($('changes-table')),
    text: $('text').value.length > 100000 ? `(${$('text').value.length} characters)` : $('text').value,
    reportHasPlot: !!reportDoc && !!reportDoc.querySelector('svg polyline'),
    reportSettings: reportDoc
      ? [...reportDoc.querySelectorAll('#settings tbody tr')].map((r) => [...r.cells].map((c) => c.textContent.trim()).join(' '))
      : [],
    times: window.tunerTimes ? { ...window.tunerTimes } : null,
    workersStarted: window.workersStarted || 0,
    pageWidth: document.documentElement.scrollWidth,
    viewWidth: window.innerWidth,
  };
}

// Before the page's own scripts: counts the workers it starts (Save is captured by captureSave).
function countWorkers() {
  const Started = window.Worker;
  window.workersStarted = 0;
  window.Worker = class extends Started {
    constructor(...args) { super(...args); ++window.workersStarted; }
  };
}

// A browser that refuses the page its workers, as a stricter browser may: every Worker throws.
function refuseWorkers() {
  window.Worker = class {
    constructor() { throw new DOMException('workers are refused here', 'SecurityError'); }
  };
}

// ---- One page in one engine ----

// A session: the page, what went wrong along the way, and the steps' helpers.
class Session {
  constructor(page, engine, origin) {
    Object.assign(this, { page, engine, origin, problems: [], requests: [], opened: 0, measured: {} });
  }

  // Uncaught errors, console errors and loads from elsewhere count against the page.
  watch(allowed) {
    const { page, problems, requests } = this;
    page.on('pageerror', (e) => problems.push(`uncaught error: ${e.message ?? e}`));
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'assert') problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('request', (r) => {
      requests.push(r.url());
      if (!allowed(r.url())) problems.push(`the page asked for ${r.url()}`);
    });
  }

  read() { return this.page.evaluate(readPage); }

  // Every part of the page describes the file opened last, and the version of its text it says,
  // unless it is marked as showing an earlier one.
  noStale(s) {
    for (const [name, p] of Object.entries(s.parts)) {
      if (p.version === null) continue;
      need(Number(p.version) >= this.opened, `the ${name} still describe the file opened before ${s.name}`);
      need(p.version === s.version || p.stale, `the ${name} show version ${p.version} of the text, not ${s.version}, unmarked`);
    }
  }

  async poll(what, test) {
    return until(what, async () => {
      const s = await this.read();
      if (!s) return null;
      if (/failed|could not/i.test(s.status) && !/could not read/.test(what)) fail(`the page says: ${s.status}`);
      this.noStale(s);
      return test(s) ? s : null;
    });
  }

  // The findings for the current text shown.
  findings(what) { return this.poll(what, (s) => s.parts.findings.version === s.version && s.findingsClass !== ''); }

  // Everything for the current text shown: the evenings done and the changes compared.
  settled(what) {
    return this.poll(what, (s) => s.settled === s.version && s.status.startsWith('Done') &&
      ['findings', 'figures', 'changes'].every((p) => s.parts[p].version === s.version));
  }

  async open(path) {
    const before = (await this.read()).version;
    const input = await this.page.$('#file');
    await input.uploadFile(path);
    const s = await this.poll(`the page to take ${path}`, (r) => r.version !== before && r.name === path.split(sep).pop());
    this.opened = Number(s.version);
    return s;
  }

  // Types into the form's box for a key as a player does: the old value selected, the new one
  // typed over it, then Tab to the next box.
  async typeValue(section, key, value) {
    const focused = await this.page.evaluate((name) => {
      const el = document.getElementById('form').elements[name];
      if (!el) return false;
      el.scrollIntoView({ block: 'center' });
      el.focus();
      el.select();
      return document.activeElement === el;
    }, `${section}/${key}`);
    need(focused, `the form has no box for [${section}] ${key}`);
    await this.page.keyboard.type(String(value));
    const now = await this.page.evaluate(() => document.activeElement.value);
    need(now === String(value), `typing ${value} into [${section}] ${key} left "${now}" in the box`);
    await this.page.keyboard.press('Tab');
  }

  async save() {
    await this.page.evaluate(() => { window.savedBlob = null; document.getElementById('save').click(); });
    const saved = await until('Save to hand over the file', () => this.page.evaluate(async () =>
      (window.savedBlob ? { name: window.savedName, bytes: [...new Uint8Array(await window.savedBlob.arrayBuffer())] } : null)));
    need(saved.name === 'Wobblemere.ini', `Save offered the name "${saved.name}"`);
    return Buffer.from(saved.bytes);
  }
}

// The saved file against the loaded one with these changes: the first difference named.
function sameBytes(saved, changes, what) {
  const want = expectedBytes(changes);
  if (saved.equals(want)) return;
  const d = firstDifference(saved, want, 30);
  const lone = saved.toString('latin1').match(/(?<!\r)\n/g)?.length ?? 0;
  fail(`${what}: the saved file (${saved.length} bytes, ${lone} LF without CR) differs from the loaded one ` +
       `with only the edited values changed (${want.length} bytes) at byte ${d.at}: saved ${d.a}, expected ${d.b}`);
}

const figureRow = (s) => s.figures.find((r) => r.cells[0] === FIGURE) ||
  fail(`the figures have no row "${FIGURE}": ${s.figures.map((r) => r.cells[0]).join(' | ')}`);

// ---- The steps ----

// The page opens, starts its workers and the shipped file's evenings.
async function stepStart(t, url) {
  await t.page.goto(url);
  const s = await t.poll('the page to start its evenings', (r) => r.status.startsWith('Simulating') || r.settled);
  const cores = await t.page.evaluate(() => Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 8)));
  need(s.threads === `Evenings run on ${cores} worker${cores === 1 ? '' : 's'}, away from the page.`,
       `about workers the page says: "${s.threads}"`);
  need(s.workersStarted === cores, `the page says ${cores} workers but started ${s.workersStarted}`);
  t.measured.workers = cores;
  return s;
}

// The player's file, opened while the shipped file's evenings run: those stop, and the file's
// own findings and figures come, with nothing changed against itself.
async function stepOpenFile(t, start) {
  const opening = Date.now();
  await t.open(files.ini);
  const s = await t.settled('the opened file\'s findings and figures');
  need(!start.settled, 'the shipped file\'s evenings were done before the file was opened; the check opens it sooner');
  t.measured.openToDoneMs = Date.now() - opening;
  need(s.text === loadedLines.join('\n'), 'the text box does not show the opened file');
  need(s.findingsClass === 'clean' && s.findings.length === 0,
       `the shipped settings should have no findings; the page says: ${s.findingsText}`);
  need(s.figures.length >= 5, `only ${s.figures.length} figures`);
  need(s.figuresNote.includes('Each figure measured with Wobblemere.ini on evenings made for its situation'),
       `the figures note says: ${s.figuresNote}`);
  sameFiguresAsNative(s);
  need(s.changes.length === 0, `against itself the file changed: ${JSON.stringify(s.changes)}`);
  await t.poll('the evening\'s report page and its plot', (r) => r.reportHasPlot && r.parts.evening.version === r.version);
  need(!figureRow(s).outside, `with the shipped values "${FIGURE}" is marked outside its target ${figureRow(s).cells[3]}`);
  return s;
}

// In the page: every state of the figures table kept as it is shown (a MutationObserver's batch
// comes after the page's whole update), with the text version it describes.
function watchFigures() {
  const table = document.getElementById('figures-table');
  window.figureStates = [];
  if (window.figureWatch) window.figureWatch.disconnect();
  window.figureWatch = new MutationObserver(() => {
    window.figureStates.push({
      version: document.getElementById('figures').dataset.version,
      note: document.getElementById('figures-note').textContent,
      rows: [...table.querySelectorAll('tbody tr')].map((r) => [r.cells[0].textContent, r.cells[1].textContent, r.cells[2].textContent]),
    });
  });
  window.figureWatch.observe(table, { subtree: true, childList: true, characterData: true });
}

// In the page, once the evenings of the text's last version are all shown: the figures shown on
// the way must have said which were not final. Every row of an earlier table of that version reads
// as in the final one, or says on how many of its situation's evenings it stands so far.
function provisionalFigures() {
  window.figureWatch.disconnect();
  const version = document.body.dataset.version;
  const states = window.figureStates.filter((st) => st.version === version);
  const last = states[states.length - 1];
  const wrong = [];
  let provisional = 0;
  for (const st of states.slice(0, -1)) {
    if (!/^Measuring each figure .*: \d+ of \d+ evenings done/.test(st.note)) continue;
    ++provisional;
    st.rows.forEach((row, i) => {
      const measuring = /(so far|^measuring) \(\d+ of \d+ evenings\)$/.test(row[1]);
      if (!measuring && (row[1] !== last.rows[i][1] || row[2] !== last.rows[i][2]))
        wrong.push(`"${row[0]}: ${row[1]} (${row[2]})" shown as final, then "${last.rows[i][1]} (${last.rows[i][2]})"`);
    });
  }
  const finalMeasuring = last ? last.rows.filter((row) => /evenings\)$/.test(row[1])).map((row) => row[0]) : ['no table'];
  return { tables: provisional, wrong, finalMeasuring };
}

// A range the wrong way round: the checker says so on the line of MIN_TIME; put right, it is quiet.
async function stepWrongRange(t) {
  await t.typeValue(VD, 'MIN_TIME', minWrong);
  const wrong = await t.findings('the findings for MIN_TIME above MAX_TIME');
  need(wrong.text.split('\n')[lines.min] === `MIN_TIME=${minWrong}`,
       `the text box did not follow the form: line ${lines.min + 1} reads "${wrong.text.split('\n')[lines.min]}"`);
  const said = wrong.findings.find((f) => f.startsWith(`error: line ${lines.min + 1}: MIN_TIME = ${minWrong} is above MAX_TIME = ${was.max} in [${VD}]`));
  need(wrong.findingsClass === 'errors' && said && wrong.findings.length === 1,
       `MIN_TIME above MAX_TIME: the findings read: ${wrong.findings.join(' | ') || wrong.findingsText}`);
  await t.typeValue(VD, 'MIN_TIME', minNew);
  const fixed = await t.findings('the findings after MIN_TIME was put right');
  need(fixed.findingsClass === 'clean' && fixed.findings.length === 0, `put right, the findings still read: ${fixed.findingsText}`);
}

// Walking falls made three times as frequent: the figure moves, is marked outside its target,
// and "what changed" and the evening's page say so. The page's times are taken here.
async function stepChangeFalls(t, before) {
  await t.page.evaluate(watchFigures);
  await t.typeValue(VD, 'MAX_TIME', maxNew);
  const s = await t.settled('the figures after the change');
  t.measured.provisional = await t.page.evaluate(provisionalFigures);
  const text = s.text.split('\n');
  need(text[lines.min] === `MIN_TIME=${minNew}` && text[lines.max] === `MAX_TIME=${maxNew}`,
       `the text box did not follow the form: "${text[lines.min]}", "${text[lines.max]}"`);
  need(s.findingsClass === 'clean', `after the change the findings read: ${s.findingsText}`);
  const row = figureRow(s);
  const [old, now] = [figureRow(before).cells[1], row.cells[1]];
  need(now !== old, `"${FIGURE}" still reads "${old}" with MIN_TIME ${minNew} and MAX_TIME ${maxNew}`);
  need(row.outside && row.cells[3].endsWith('(outside)'), `"${FIGURE}" at ${now} is not marked outside its target ${row.cells[3]}`);
  const moved = s.changes.find((r) => r.cells[0] === FIGURE);
  need(moved && moved.cells[1] === old && moved.cells[2] === now,
       `"what changed" should list ${FIGURE}: ${old} -> ${now}; it lists ${JSON.stringify(s.changes.map((r) => r.cells))}`);
  const wants = [`[${VD}] MIN_TIME ${minNew} ${was.min} ${FIGURE}`, `[${VD}] MAX_TIME ${maxNew} ${was.max} ${FIGURE}`];
  const drawn = await t.poll(`the evening's report page for the changed file (its settings listing ${wants.join(', ')})`,
    (r) => r.reportHasPlot && r.parts.evening.version === r.version && wants.every((w) => r.reportSettings.includes(w)));
  t.measured.times = drawn.times;
  need(s.pageWidth <= s.viewWidth, `the page is ${s.pageWidth} px wide in a ${s.viewWidth} px window`);
  t.measured.figure = `${old} -> ${now}`;
  const p = t.measured.provisional;
  need(p.wrong.length === 0, `figures so far passed for final ones: ${p.wrong.slice(0, 3).join('; ')}`);
  need(p.finalMeasuring.length === 0, `with every evening done the table still says ${p.finalMeasuring.join(', ')} are being measured`);
  need(p.tables > 0, 'the figures came all at once: no table was shown while their evenings ran');
  sameBytes(await t.save(), [[lines.min, minNew], [lines.max, maxNew]], 'after editing in the form');
}

// The other way: a value typed in the text moves the form, and Save still keeps the file.
async function stepEditText(t) {
  const selected = await t.page.evaluate((line) => {
    const ta = document.getElementById('text');
    const all = ta.value.split('\n');
    let at = 0;
    for (let i = 0; i < line; ++i) at += all[i].length + 1;
    ta.scrollIntoView({ block: 'center' });
    ta.focus();
    ta.setSelectionRange(at + all[line].indexOf('=') + 1, at + all[line].length);
    return ta.value.slice(ta.selectionStart, ta.selectionEnd);
  }, lines.down);
  need(selected === String(was.down), `selecting STAY_DOWN_MAX's value in the text box selected "${selected}"`);
  await t.page.keyboard.type(String(downNew));
  const s = await t.findings('the page after typing in the text box');
  const inForm = await t.page.evaluate((name) => document.getElementById('form').elements[name].value, `${VD}/STAY_DOWN_MAX`);
  need(inForm === String(downNew), `the form did not follow the text box: [${VD}] STAY_DOWN_MAX shows ${inForm}`);
  need(s.findingsClass === 'clean', `after typing in the text box the findings read: ${s.findingsText}`);
  sameBytes(await t.save(), [[lines.min, minNew], [lines.max, maxNew], [lines.down, downNew]], 'after editing in the text box');
}

// While evenings run, each keystroke in a box: from the key event to the frame that shows the
// new value (the first animation frame after the box's input event). Keys come far enough apart
// that each one's change settles and starts evenings before the next.
async function stepKeystrokes(t) {
  await t.page.evaluate(() => {
    window.keyDelays = [];
    const box = document.getElementById('form').elements['VERY_DRUNK/STAY_DOWN_MIN'];
    let keyAt = 0;
    box.addEventListener('keydown', (e) => { keyAt = e.timeStamp; });
    box.addEventListener('input', () => requestAnimationFrame(() => window.keyDelays.push(performance.now() - keyAt)));
    box.scrollIntoView({ block: 'center' });
    box.focus();
    box.select();
  });
  let running = 0;
  for (const digit of '12121212') {
    await t.poll('evenings running', (s) => s.status.startsWith('Simulating'));
    ++running;
    await t.page.keyboard.type(digit);
    await sleep(700);
  }
  const delays = await until('the keystrokes to show', () => t.page.evaluate((n) => window.keyDelays.length >= n && window.keyDelays, running));
  const sorted = delays.slice().sort((a, b) => a - b);
  t.measured.keys = { median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1], count: sorted.length };
  await t.page.keyboard.press('Tab');
  await t.findings('the findings after the keystrokes');
}

// A 12 MB settings file and a 3 MB binary file: the page checks each as the native checker does,
// names it, and shows nothing of the file before; back on a small file, the page's module holds
// no more memory than before them.
async function stepLargeFiles(t) {
  const heapBefore = await t.page.evaluate(() => window.tunerHeapInUse());
  const big = await t.open(files.big);
  const bigFound = await t.findings('the findings of a 12 MB settings file');
  need(bigFound.findingsClass === 'clean', `the padded file's findings read: ${bigFound.findingsText}`);
  need(/^12,\d{3},\d{3} bytes$/.test(await t.page.evaluate(() => document.getElementById('file-detail').textContent)),
       'the page does not give the padded file\'s size');
  await t.poll('the figures of the 12 MB file', (s) => s.parts.figures.version === s.version);
  await t.open(files.binary);
  const bin = await t.findings('the findings of a 3 MB binary file');
  need(bin.findingsClass === 'errors' && bin.findings.some((f) => f.startsWith('error: not a settings file: it holds binary bytes')),
       `the binary file's findings read: ${bin.findingsText}`);
  need(Number(bin.version) > Number(big.version), 'the binary file took no new version');
  await t.open(files.ini);
  const back = await t.findings('the small file\'s findings again');
  need(back.findingsClass === 'clean' && back.text === loadedLines.join('\n'), 'the small file opened again does not show as it is');
  const heapAfter = await t.page.evaluate(() => window.tunerHeapInUse());
  need(heapAfter <= heapBefore, `the page's module holds ${heapAfter - heapBefore} bytes more after the large files`);
  t.measured.heap = `${heapBefore} -> ${heapAfter} bytes in use`;
}

// The whole page and the same in screen-sized pieces that a person can read one by one.
async function stepScreenshots(t, label) {
  await t.page.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
  const height = await t.page.evaluate(() => document.documentElement.scrollHeight);
  await t.page.screenshot({ path: join(shotDir, `${label}.png`), fullPage: true });
  const tile = 1400;
  const pieces = Math.ceil(height / tile);
  for (let i = 0; i < pieces; ++i) {
    await t.page.screenshot({
      path: join(shotDir, `${label}-${i + 1}.png`), captureBeyondViewport: true,
      clip: { x: 0, y: i * tile, width: 1280, height: Math.min(tile, height - i * tile) },
    });
  }
  return `1280x${height} in ${pieces} pieces`;
}

// ---- The rounds ----

async function fullRound(t, url) {
  const start = await stepStart(t, url);
  const loaded = await stepOpenFile(t, start);
  await stepWrongRange(t);
  await stepChangeFalls(t, loaded);
  await stepEditText(t);
  await stepKeystrokes(t);
  await stepLargeFiles(t);
}

// Without workers: the page says so in one line and runs the evenings on its own thread.
async function refusedRound(t, url) {
  await t.page.goto(url);
  const s = await t.settled('the shipped file\'s evenings on the page\'s own thread');
  need(s.threads.startsWith('This browser refused the page its workers (workers are refused here), so the evenings run on the page itself'),
       `without workers the page says: "${s.threads}"`);
  need(s.figures.length >= 5 && s.figuresNote.includes('on evenings made for its situation'), `the figures note says: ${s.figuresNote}`);
  sameFiguresAsNative(s);
  const drawn = await t.poll('the evening\'s report page on the page\'s own thread', (r) => r.reportHasPlot && r.parts.evening.version === r.version);
  t.measured.times = drawn.times;
}

async function shortRound(t, url) {
  const start = await stepStart(t, url);
  const loaded = await stepOpenFile(t, start);
  await stepWrongRange(t);
  await stepChangeFalls(t, loaded);
}

async function checkPage(browser, engine, origin, url, allowed) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.evaluateOnNewDocument(captureSave);
  await page.evaluateOnNewDocument(countWorkers);
  if (origin.round === refusedRound) await page.evaluateOnNewDocument(refuseWorkers);
  const t = new Session(page, engine, origin);
  t.watch(allowed);
  try {
    await origin.round(t, url);
    if (origin.shots) t.measured.size = await stepScreenshots(t, `${engine.prefix}${origin.name}`);
    await t.page.evaluate(() => 0);
    if (t.problems.length) fail(t.problems.join('\n  '));
    return t;
  } catch (e) {
    if (t.problems.length) e.message += `\n  and on the way: ${t.problems.join('\n  ')}`;
    throw e;
  } finally {
    await context.close().catch(() => {});
  }
}

// ---- What is reported ----

function pageFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? pageFiles(join(dir, e.name)) : [join(dir, e.name)]);
}

// The figures table as wobblemere-sim --json gives the figures for the same file: each figure and
// its 90% interval, on the evenings made for it (the ones the search measures by).
function sameFiguresAsNative(s) {
  if (!nativeSim || !existsSync(nativeSim)) return;
  const native = JSON.parse(execFileSync(nativeSim, ['--ini', files.ini, '--json'], { maxBuffer: 1 << 26 }).toString()).tuning;
  need(native.length === s.figures.length, `the page shows ${s.figures.length} figures, the command line ${native.length}`);
  native.forEach((r, i) => {
    const [label, text, interval] = s.figures[i].cells;
    need(label === r.label && text === r.text && interval === (r.interval_text || ''),
         `the page's row "${label}: ${text} (${interval})" is "${r.label}: ${r.text} (${r.interval_text})" on the command line`);
  });
}

// wobblemere-sim --ini FILE --json, the figures the page measures after its timed change, timed
// here with the same settings.
function nativeSeconds() {
  if (!nativeSim || !existsSync(nativeSim)) return null;
  const ini = join(work, 'native.ini');
  writeFileSync(ini, expectedBytes([[lines.min, minNew], [lines.max, maxNew]]));
  const started = process.hrtime.bigint();
  execFileSync(nativeSim, ['--ini', ini, '--json'], { stdio: 'ignore' });
  return Number(process.hrtime.bigint() - started) / 1e9;
}

function report(engine, origin, t, native) {
  const m = t.measured;
  const s = (ms) => (ms === undefined ? 'not timed' : `${(ms / 1000).toFixed(2)} s`);
  const figures = m.times.figuresMs;
  const against = native ? ` (native --json ${native.toFixed(2)} s in this run: ${(figures / 1000 / native).toFixed(2)} times)` : '';
  const tables = m.provisional ? ` (${m.provisional.tables} tables shown on the way)` : '';
  let line = `${engine.name} ${origin.name}: ` + (m.workers
    ? `${m.workers} workers; "${FIGURE}" ${m.figure}; after the change: the first evening's figures ${s(m.times.firstFiguresMs)}, ` +
      `all figures ${s(figures)}${against}${tables}, the evening's page ${s(m.times.pageMs)}; opening a file to all shown ${s(m.openToDoneMs)}`
    : `the page's own thread, said; the shipped file's first evening's figures ${s(m.times.firstFiguresMs)}, all figures ${s(figures)}, ` +
      `the evening's page ${s(m.times.pageMs)}`);
  if (m.size) line += `; screenshot ${m.size}`;
  if (m.keys) line += `; a keystroke to its frame while evenings run: median ${m.keys.median.toFixed(1)} ms, at most ${m.keys.max.toFixed(1)} ms over ${m.keys.count}`;
  if (m.heap) line += `; module heap around the 12 MB and 3 MB files ${m.heap}`;
  say(`${line}; this round ${m.checkSeconds.toFixed(0)} s, load average ${loadavg()[0].toFixed(1)}`);
}

async function main() {
  mkdirSync(shotDir, { recursive: true });
  for (const f of readdirSync(shotDir)) if (/^(firefox-)?(file|http)(-\d+)?\.png$/.test(f)) rmSync(join(shotDir, f));
  writeFixtures();
  await new Promise((ok, no) => { server.once('error', no); server.listen(0, '127.0.0.1', ok); });
  const httpBase = `http://127.0.0.1:${server.address().port}/`;
  const dirUrl = pathToFileURL(pageDir).href + '/';
  const own = (u) => u.startsWith('blob:') || u.startsWith('about:') || u.startsWith('data:');
  const fromFile = (u) => own(u) || u.startsWith(dirUrl);
  const origins = [
    { name: 'file', round: fullRound, shots: true, url: pathToFileURL(pageFile).href, allowed: fromFile },
    { name: 'http', round: shortRound, shots: true, url: httpBase + encodeURIComponent('Wobblemere Tuner.html'), allowed: (u) => own(u) || u.startsWith(httpBase) },
    { name: 'file without workers', round: refusedRound, engines: ['chromium'], url: pathToFileURL(pageFile).href, allowed: fromFile },
  ];
  const failures = [];
  const failed = (what) => {
    failures.push(what);
    console.error(`tuner-check: FAILED: ${what}`);
  };
  for (const engine of ENGINES) {
    const browser = await launch(engine.name);
    try {
      for (const origin of origins.filter((o) => !o.engines || o.engines.includes(engine.name))) {
        try {
          const began = Date.now();
          const t = await checkPage(browser, engine, origin, origin.url, origin.allowed);
          t.measured.checkSeconds = (Date.now() - began) / 1000;
          report(engine, origin, t, origin.round === fullRound ? nativeSeconds() : null);
        } catch (e) {
          failed(`${engine.name} ${origin.name}: ${e.message}`);
        }
      }
    } finally {
      await browser.close().catch(() => {});
    }
  }
  const all = pageFiles(pageDir);
  const raw = all.reduce((n, f) => n + statSync(f).size, 0);
  const gz = all.reduce((n, f) => n + gzipSync(readFileSync(f), { level: 9 }).length, 0);
  say(`the page: ${all.length} files, ${raw} bytes, ${gz} gzipped at level 9`);
  const files = all.map((f) => '/' + relative(pageDir, f).split(sep).join('/'));
  const strays = served.filter((p) => !files.includes(p));
  if (strays.length) failed(`http: the server was asked for what the folder lacks: ${strays.join(', ')}`);
  if (served.length === 0) failed('http: the server was asked for nothing');
  return failures.length ? 1 : 0;
}

// A backstop only: every wait has its own limit and says what it waited for.
const deadline = setTimeout(() => {
  console.error('tuner-check: FAILED: the whole check took over 20 minutes');
  process.exit(1);
}, 20 * 60000);
main().catch((e) => {
  console.error(`tuner-check: FAILED: ${e.message}`);
  return 1;
}).then((code) => {
  clearTimeout(deadline);
  server.close();
  server.closeAllConnections?.();
  try { rmSync(work, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left in the temp folder */ }
  process.exit(code);
});
