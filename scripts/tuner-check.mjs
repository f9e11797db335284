// The tuner page in headless Chromium, used as a player uses it, from both places a player opens
// it: as a file from the unpacked folder (file://) and from a web server (here one on 127.0.0.1).
// In each it opens a CRLF Wobblemere.ini with its comments through the file input, edits values
// through the form and through the text, and checks what the player sees follow: the text, the
// findings, the figures and what changed. Save must write the file back byte for byte but for the
// edited values. Along the way the page may fetch nothing but its own files and raise no error.
// It says whether the evenings ran in workers or on the page's own thread, how long the evenings
// took after the change, and leaves a screenshot of each page (file.png, http.png).
//
// Talks to Chromium over the DevTools protocol on a pipe (scripts/chromium-pipe.mjs), so it needs
// no npm package.
//
// usage: node scripts/tuner-check.mjs [PAGE_FOLDER [SCREENSHOT_FOLDER]]
//   PAGE_FOLDER        the built page (build/wasm/tuner-page)
//   SCREENSHOT_FOLDER  where the screenshots go (build/wasm/tuner-check)
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchChromium } from './chromium-pipe.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const pageDir = resolve(process.argv[2] || join(root, 'build/wasm/tuner-page'));
const shotDir = resolve(process.argv[3] || join(root, 'build/wasm/tuner-check'));
const pageFile = join(pageDir, 'Wobblemere Tuner.html');
// Each wait for the page: two slow cores running 40 evenings on the page's own thread fit in it.
const STEP_MS = 120000;
const EVENINGS = 20;
const FIGURE = 'Falls walking very drunk';

const say = (line) => console.log(`tuner-check: ${line}`);
const fail = (what) => { throw new Error(what); };

if (!existsSync(pageFile)) {
  console.error(`tuner-check: FAILED: ${pageFile} is not built (cmake --build --preset wasm --target tuner-page)`);
  process.exit(1);
}

// ---- The settings file a player opens: the shipped one with the line ends Windows editors write ----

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
  console.error(`tuner-check: FAILED: Wobblemere.ini has no ${key} in [${section}]`);
  process.exit(1);
}
const VD = 'VERY_DRUNK';
const minLine = lineOf(VD, 'MIN_TIME');
const maxLine = lineOf(VD, 'MAX_TIME');
const downLine = lineOf(VD, 'STAY_DOWN_MAX');
const valueAt = (i) => Number(loadedLines[i].split('=')[1]);
const [minWas, maxWas, downWas] = [valueAt(minLine), valueAt(maxLine), valueAt(downLine)];
const minWrong = maxWas + 40;          // above MAX_TIME: the checker must say so
const [minNew, maxNew] = [30, 40];     // a walking fall three times as often
const downNew = downWas + 2;

// The loaded file with these lines' values replaced and nothing else touched.
function expectedBytes(changes) {
  const lines = loadedLines.slice();
  for (const [i, v] of changes) lines[i] = lines[i].replace(/=.*$/, `=${v}`);
  return Buffer.from(lines.join('\r\n'), 'latin1');
}

const work = mkdtempSync(join(tmpdir(), 'wobblemere-tuner-check-'));
const iniPath = join(work, 'ini', 'Wobblemere.ini');
mkdirSync(dirname(iniPath));
writeFileSync(iniPath, expectedBytes([]));

// ---- A web server for the page's folder ----

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.txt': 'text/plain; charset=utf-8', '.wasm': 'application/wasm' };
const served = [];
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  served.push(path);
  const file = resolve(pageDir, '.' + path);
  if (!(file + sep).startsWith(pageDir + sep) && file !== pageDir || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
  res.end(readFileSync(file));
});

// ---- The browser and the protocol ----

let finished = false;
// Ends the check with this status: the browser and the server are stopped and the temporary
// folders removed first, and nothing on the way can turn a failure into a pass.
function finish(code) {
  if (finished) return;
  finished = true;
  process.exitCode = code;
  clearTimeout(deadline);
  server.close();
  server.closeAllConnections?.();
  chromium.stop(() => {
    try { rmSync(work, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left in the temp folder */ }
    process.exit(code);
  });
}
const chromium = launchChromium('tuner-check', (how) => {
  if (finished) return;
  console.error(`tuner-check: FAILED: Chromium stopped (${how})`);
  console.error(chromium.log());
  finish(1);
});
// A backstop only: every wait below has its own limit and says what it waited for.
const deadline = setTimeout(() => {
  console.error('tuner-check: FAILED: the whole check took over 30 minutes');
  finish(1);
}, 30 * 60000);
const { send } = chromium;

// Resolves with the value of the first truthy poll, or fails naming what it waited for, also
// when the page stops answering the polls.
async function until(what, poll, ms = STEP_MS) {
  const end = Date.now() + ms;
  let timer;
  const late = new Promise((_, no) => {
    timer = setTimeout(() => no(new Error(`waited ${ms / 1000} s for ${what}`)), ms);
  });
  try {
    for (;;) {
      const v = await Promise.race([poll(), late]);
      if (v) return v;
      if (Date.now() > end) fail(`waited ${ms / 1000} s for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  } finally {
    clearTimeout(timer);
  }
}

// ---- One origin ----

// What the page shows, read in the page.
function readPage() {
  const $ = (id) => document.getElementById(id);
  if (document.readyState !== 'complete' || !$('status')) return null;
  const rows = (table) => [...table.querySelectorAll('tbody tr')].map((r) => ({
    cells: [...r.cells].map((c) => c.textContent), outside: r.classList.contains('outside'),
  }));
  const report = $('report');
  return {
    status: $('status').textContent,
    threads: $('threads').textContent,
    settled: document.body.dataset.settled || '',
    findingsClass: $('findings').className,
    findings: [...$('findings').querySelectorAll('.body li')].map((li) => li.textContent),
    findingsText: $('findings').querySelector('.body').textContent,
    figures: rows($('figures-table')),
    figuresNote: $('figures-note').textContent,
    changes: rows($('changes-table')),
    changesNote: $('changes-note').textContent,
    text: $('text').value,
    saveDisabled: $('save').disabled,
    reportHasPlot: !!report.contentDocument && !!report.contentDocument.querySelector('svg polyline'),
    reportSettings: report.contentDocument
      ? [...report.contentDocument.querySelectorAll('#settings tbody tr')].map((r) => [...r.cells].map((c) => c.textContent.trim()).join(' '))
      : [],
    times: window.tunerTimes ? { ...window.tunerTimes } : null,
    cores: navigator.hardwareConcurrency,
    pageWidth: document.documentElement.scrollWidth,
    viewWidth: window.innerWidth,
  };
}

async function checkOrigin(label, url, allowed) {
  const problems = [];
  const requests = [];
  const workers = new Set();
  const sessions = new Set();
  const downloads = new Map();
  const downloadDir = join(work, `downloads-${label}`);
  mkdirSync(downloadDir);

  const { browserContextId } = await send('Target.createBrowserContext', { disposeOnDetach: true });
  await send('Browser.setDownloadBehavior', { behavior: 'allowAndName', browserContextId, downloadPath: downloadDir, eventsEnabled: true });
  const { targetId } = await send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  sessions.add(sessionId);

  const watch = async (sid) => {
    for (const domain of ['Runtime', 'Log', 'Network']) await send(`${domain}.enable`, {}, sid);
  };
  const listener = (m) => {
    const p = m.params;
    if (m.method === 'Browser.downloadWillBegin' || m.method === 'Browser.downloadProgress') {
      downloads.set(p.guid, { ...downloads.get(p.guid), ...p });
      return;
    }
    if (!sessions.has(m.sessionId)) return;
    switch (m.method) {
      case 'Target.attachedToTarget': {
        // The page's workers: their errors and their loads count as the page's.
        const child = p.sessionId;
        sessions.add(child);
        if (p.targetInfo.type === 'worker') workers.add(p.targetInfo.targetId);
        watch(child).catch(() => {})
          .then(() => send('Runtime.runIfWaitingForDebugger', {}, child)).catch(() => {});
        break;
      }
      case 'Runtime.exceptionThrown':
        problems.push(`script error: ${p.exceptionDetails.exception?.description ?? p.exceptionDetails.text}`);
        break;
      case 'Runtime.consoleAPICalled':
        if (p.type === 'error' || p.type === 'assert')
          problems.push(`console ${p.type}: ${p.args.map((a) => a.value ?? a.description).join(' ')}`);
        break;
      case 'Log.entryAdded':
        if (p.entry.level === 'error')
          problems.push(`browser error (${p.entry.source}): ${p.entry.text}${p.entry.url ? ' ' + p.entry.url : ''}`);
        break;
      case 'Network.requestWillBeSent':
        requests.push(p.request.url);
        if (!allowed(p.request.url)) problems.push(`the page asked for ${p.request.url}`);
        break;
      default:
        break;
    }
  };
  const unlisten = chromium.listen(listener);

  try {
    await watch(sessionId);
    await send('Page.enable', {}, sessionId);
    await send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true }, sessionId);
    await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false }, sessionId);

    const evaluate = async (expression) => {
      const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId);
      if (r.exceptionDetails) fail(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
      return r.result.value;
    };
    const read = () => evaluate(`(${readPage})()`);
    // Waits for the page to settle after an action that began when settled read `before`: the
    // evenings done, the changes against the start file shown.
    const settle = (what, before) => until(what, async () => {
      const s = await read();
      if (!s) return null;
      if (/failed|could not/i.test(s.status)) fail(`the page says: ${s.status}`);
      return s.settled !== before && s.status.startsWith('Done') ? s : null;
    });
    const figure = (s) => {
      const row = s.figures.find((r) => r.cells[0] === FIGURE);
      if (!row) fail(`the figures have no row "${FIGURE}": ${s.figures.map((r) => r.cells[0]).join(' | ')}`);
      return row;
    };
    const need = (ok, what) => { if (!ok) fail(what); };

    // Types into the form's box for a key as a player does: the old value selected, the new one
    // typed over it, then the box left (its change event).
    const typeValue = async (section, key, value) => {
      const focused = await evaluate(`(() => {
        const el = document.getElementById('form').elements[${JSON.stringify(`${section}/${key}`)}];
        if (!el) return false;
        el.scrollIntoView({ block: 'center' });
        el.focus();
        el.select();
        // The time of the change, and of the page settling after it, to measure the evenings by.
        document.addEventListener('input', () => {
          window.changeAt = performance.now();
          const seen = new MutationObserver(() => { window.settledAt = performance.now(); seen.disconnect(); });
          seen.observe(document.body, { attributes: true, attributeFilter: ['data-settled'] });
        }, { capture: true, once: true });
        return document.activeElement === el;
      })()`);
      need(focused, `the form has no box for [${section}] ${key}`);
      await send('Input.insertText', { text: String(value) }, sessionId);
      const now = await evaluate(`(() => { const el = document.activeElement; const v = el.value; el.blur(); return v; })()`);
      need(now === String(value), `typing ${value} into [${section}] ${key} left "${now}" in the box`);
    };

    const save = async (name) => {
      const known = new Set(downloads.keys());
      await evaluate(`document.getElementById('save').click()`);
      const d = await until(`the download of ${name}`, () => {
        for (const [guid, d] of downloads) if (!known.has(guid) && (d.state === 'completed' || d.state === 'canceled')) return d;
        return null;
      });
      need(d.state === 'completed', `the download of ${name} was cancelled`);
      need(d.suggestedFilename === 'Wobblemere.ini', `Save offered the name "${d.suggestedFilename}"`);
      return readFileSync(join(downloadDir, d.guid));
    };
    // The saved file against the loaded one with these changes: the first difference named.
    const sameBytes = (saved, changes, what) => {
      const want = expectedBytes(changes);
      if (saved.equals(want)) return;
      let at = 0;
      while (at < saved.length && at < want.length && saved[at] === want[at]) ++at;
      const around = (b) => JSON.stringify(b.subarray(Math.max(0, at - 30), at + 30).toString('latin1'));
      const lone = saved.toString('latin1').match(/(?<!\r)\n/g)?.length ?? 0;
      fail(`${what}: the saved file (${saved.length} bytes, ${lone} LF without CR) differs from the loaded one ` +
           `with only the edited values changed (${want.length} bytes) at byte ${at}: saved ${around(saved)}, expected ${around(want)}`);
    };

    // -- The page opens and starts from the shipped file it carries.
    const nav = await send('Page.navigate', { url }, sessionId);
    if (nav.errorText) fail(`cannot open ${url}: ${nav.errorText}`);
    const first = await settle('the page to start (the shipped file\'s evenings)', '');
    const threads = first.threads;

    // -- The player opens their file.
    const { root: doc } = await send('DOM.getDocument', { depth: 0 }, sessionId);
    const { nodeId } = await send('DOM.querySelector', { nodeId: doc.nodeId, selector: '#file' }, sessionId);
    need(nodeId, 'the page has no #file input');
    await send('DOM.setFileInputFiles', { files: [iniPath], nodeId }, sessionId);
    const loaded = await settle('the opened file\'s findings and figures', first.settled);
    need(loaded.text === loadedLines.join('\n'), 'the text box does not show the opened file');
    need(loaded.findingsClass === 'clean' && loaded.findings.length === 0,
         `the shipped settings should have no findings; the page says: ${loaded.findingsText}`);
    need(loaded.figures.length >= 5, `only ${loaded.figures.length} figures`);
    need(loaded.figuresNote.includes(`All ${EVENINGS} simulated evenings taken together`), `the figures note says: ${loaded.figuresNote}`);
    need(loaded.changes.length === 0, `against itself the file changed: ${JSON.stringify(loaded.changes)}`);
    // The evening's page comes after the evenings' figures when workers run them.
    await until('the evening\'s report page and its plot', async () => (await read())?.reportHasPlot);
    const shippedRow = figure(loaded);
    const before = shippedRow.cells[1];
    need(!shippedRow.outside, `with the shipped values "${FIGURE}" (${before}) is marked outside its target ${shippedRow.cells[3]}`);

    // -- A range the wrong way round: the checker says so on the line of MIN_TIME.
    await typeValue(VD, 'MIN_TIME', minWrong);
    const wrong = await settle('the findings for MIN_TIME above MAX_TIME', loaded.settled);
    need(wrong.text.split('\n')[minLine] === `MIN_TIME=${minWrong}`,
         `the text box did not follow the form: line ${minLine + 1} reads "${wrong.text.split('\n')[minLine]}"`);
    const said = wrong.findings.find((f) => f.startsWith(`error: line ${minLine + 1}: MIN_TIME = ${minWrong} is above MAX_TIME = ${maxWas} in [${VD}]`));
    need(wrong.findingsClass === 'errors' && said && wrong.findings.length === 1,
         `MIN_TIME above MAX_TIME: the findings read: ${wrong.findings.join(' | ') || wrong.findingsText}`);

    // -- Put right, then walking falls made three times as frequent.
    await typeValue(VD, 'MIN_TIME', minNew);
    const fixed = await settle('the findings after MIN_TIME was put right', wrong.settled);
    need(fixed.findingsClass === 'clean' && fixed.findings.length === 0, `put right, the findings still read: ${fixed.findingsText}`);
    await typeValue(VD, 'MAX_TIME', maxNew);
    const changed = await settle('the figures after the change', fixed.settled);
    const times = await evaluate(`({ ...window.tunerTimes, settledMs: window.settledAt - window.changeAt })`);
    const lines = changed.text.split('\n');
    need(lines[minLine] === `MIN_TIME=${minNew}` && lines[maxLine] === `MAX_TIME=${maxNew}`,
         `the text box did not follow the form: "${lines[minLine]}", "${lines[maxLine]}"`);
    need(changed.findingsClass === 'clean', `after the change the findings read: ${changed.findingsText}`);
    const changedRow = figure(changed);
    const after = changedRow.cells[1];
    need(after !== before, `"${FIGURE}" still reads "${before}" with MIN_TIME ${minNew} and MAX_TIME ${maxNew}`);
    // A fall every 30 to 40 ticks is far more often than any target a player would be given.
    need(changedRow.outside && changedRow.cells[3].endsWith('(outside)'),
         `"${FIGURE}" at ${after} is not marked outside its target ${changedRow.cells[3]}`);
    const moved = changed.changes.find((r) => r.cells[0] === FIGURE);
    need(moved && moved.cells[1] === before && moved.cells[2] === after,
         `"what changed" should list ${FIGURE}: ${before} -> ${after}; it lists ${JSON.stringify(changed.changes.map((r) => r.cells))}`);
    const reportWants = [`[${VD}] MIN_TIME ${minNew} ${minWas} ${FIGURE}`, `[${VD}] MAX_TIME ${maxNew} ${maxWas} ${FIGURE}`];
    await until(`the evening's report page for the changed file (its settings listing ${reportWants.join(', ')})`, async () => {
      const s = await read();
      return s && s.reportHasPlot && reportWants.every((w) => s.reportSettings.includes(w));
    });
    need(changed.pageWidth <= changed.viewWidth, `the page is ${changed.pageWidth} px wide in a ${changed.viewWidth} px window`);

    // -- Save writes the loaded file back with only those two values changed.
    const formChanges = [[minLine, minNew], [maxLine, maxNew]];
    sameBytes(await save('the form\'s edit'), formChanges, 'after editing in the form');

    // -- The other way: a value typed in the text moves the form, and Save still keeps the file.
    const selected = await evaluate(`(() => {
      const ta = document.getElementById('text');
      const lines = ta.value.split('\\n');
      let at = 0;
      for (let i = 0; i < ${downLine}; ++i) at += lines[i].length + 1;
      const eq = lines[${downLine}].indexOf('=');
      ta.focus();
      ta.setSelectionRange(at + eq + 1, at + lines[${downLine}].length);
      return ta.value.slice(ta.selectionStart, ta.selectionEnd);
    })()`);
    need(selected === String(downWas), `selecting STAY_DOWN_MAX's value in the text box selected "${selected}"`);
    await send('Input.insertText', { text: String(downNew) }, sessionId);
    const typed = await settle('the page after typing in the text box', changed.settled);
    const inForm = await evaluate(`document.getElementById('form').elements['${VD}/STAY_DOWN_MAX'].value`);
    need(inForm === String(downNew), `the form did not follow the text box: [${VD}] STAY_DOWN_MAX shows ${inForm}`);
    need(typed.findingsClass === 'clean', `after typing in the text box the findings read: ${typed.findingsText}`);
    sameBytes(await save('the text\'s edit'), [...formChanges, [downLine, downNew]], 'after editing in the text box');

    // -- Workers: as many as the machine has cores, or, refused, the page's own thread, said.
    const cores = Math.max(1, Math.min(first.cores || 2, 8));
    let threadsSaid;
    if (threads === `Evenings run on ${cores} worker${cores === 1 ? '' : 's'}.`) {
      need(workers.size === cores, `the page says ${cores} workers but ${workers.size} started`);
      threadsSaid = `${cores} workers`;
    } else if (label === 'file' && threads.startsWith('This browser runs no workers for a page opened from a file')) {
      need(workers.size === 0, `the page says it runs no workers but ${workers.size} started`);
      threadsSaid = 'workers refused, one thread';
    } else {
      fail(`about workers, with ${workers.size} started, the page says: "${threads}"`);
    }

    // -- Nothing late, then the picture.
    await evaluate('0');
    const metrics = await send('Page.getLayoutMetrics', {}, sessionId);
    const { width, height } = metrics.cssContentSize;
    await evaluate('document.activeElement.blur(); window.scrollTo(0, 0)');
    const picture = async (name, y, h) => {
      const shot = await send('Page.captureScreenshot', {
        format: 'png', captureBeyondViewport: true, clip: { x: 0, y, width: Math.ceil(width), height: h, scale: 1 },
      }, sessionId);
      writeFileSync(join(shotDir, name), Buffer.from(shot.data, 'base64'));
    };
    // The whole page, and the same in screen-sized pieces that a person can read one by one.
    await picture(`${label}.png`, 0, Math.ceil(height));
    const tile = 1400;
    const pieces = Math.ceil(height / tile);
    for (let i = 0; i < pieces; ++i) await picture(`${label}-${i + 1}.png`, i * tile, Math.min(tile, Math.ceil(height) - i * tile));

    if (problems.length) fail(problems.join('\n  '));
    return { threadsSaid, before, after, times, requests, size: `${Math.ceil(width)}x${Math.ceil(height)} in ${pieces} pieces` };
  } catch (e) {
    if (problems.length) e.message += `\n  and on the way: ${problems.join('\n  ')}`;
    throw e;
  } finally {
    unlisten();
    await send('Target.disposeBrowserContext', { browserContextId }).catch(() => {});
  }
}

// ---- What the page weighs ----

function pageFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? pageFiles(join(dir, e.name)) : [join(dir, e.name)]);
}

async function main() {
  mkdirSync(shotDir, { recursive: true });
  for (const f of readdirSync(shotDir)) if (/^(file|http)(-\d+)?\.png$/.test(f)) rmSync(join(shotDir, f));
  await new Promise((ok, no) => { server.once('error', no); server.listen(0, '127.0.0.1', ok); });
  const port = server.address().port;

  const files = pageFiles(pageDir);
  const rel = (f) => relative(pageDir, f).split(sep).join('/');
  const raw = files.reduce((n, f) => n + statSync(f).size, 0);
  const gz = files.reduce((n, f) => n + gzipSync(readFileSync(f), { level: 9 }).length, 0);
  const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;

  const dirUrl = pathToFileURL(pageDir).href + '/';
  const httpBase = `http://127.0.0.1:${port}/`;
  // The page's own files, the blobs Save makes and the report it writes into its frame.
  const own = (u) => u.startsWith('data:') || u.startsWith('blob:') || u.startsWith('about:');
  const origins = [
    ['file', pathToFileURL(pageFile).href, (u) => own(u) || u.startsWith(dirUrl)],
    ['http', httpBase + encodeURIComponent('Wobblemere Tuner.html'), (u) => own(u) || u.startsWith(httpBase)],
  ];
  const failures = [];
  const failed = (what) => {
    failures.push(what);
    console.error(`tuner-check: FAILED: ${what}`);
  };
  for (const [label, url, allowed] of origins) {
    try {
      const r = await checkOrigin(label, url, allowed);
      const loaded = new Set(r.requests.filter((u) => !own(u)).map((u) =>
        decodeURIComponent(new URL(u).pathname).slice(label === 'file' ? new URL(dirUrl).pathname.length - 1 : 0).replace(/^\//, '')));
      const missing = [...loaded].filter((f) => !files.some((g) => rel(g) === f));
      if (missing.length) fail(`the page asked for files its folder lacks: ${missing.join(', ')}`);
      const t = r.times;
      say(`${label}: ${r.threadsSaid}; "${FIGURE}" ${r.before} -> ${r.after}; after the change (page's tunerTimes, from the run's start): ` +
          `first evening ${(t.firstEveningMs / 1000).toFixed(2)} s, all ${EVENINGS} ${(t.allEveningsMs / 1000).toFixed(2)} s; ` +
          `from the keystroke to the comparison shown ${(t.settledMs / 1000).toFixed(2)} s; ` +
          `loaded ${loaded.size} of its ${files.length} files; page ${kb(raw)} (${raw} bytes), ${kb(gz)} (${gz}) gzipped at level 9; ` +
          `screenshot ${r.size}`);
    } catch (e) {
      failed(`${label}: ${e.message}`);
    }
  }
  const strays = served.filter((p) => !files.some((f) => '/' + rel(f) === p));
  if (served.length === 0) failed('http: the server was asked for nothing');
  if (strays.length) failed(`http: the server was asked for what the folder lacks: ${strays.join(', ')}`);
  finish(failures.length ? 1 : 0);
}

main().catch((e) => {
  console.error(`tuner-check: FAILED: ${e.message}`);
  finish(1);
});
