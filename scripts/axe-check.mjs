// Both pages a player reads, checked for accessibility with axe-core's WCAG 2.1 A and AA rules in
// headless Chromium: wobblemere-sim's report page, and the tuner page opened from its folder with a
// file opened in it. Each is checked for the shipped settings, a broken file (a key that is markup,
// a misspelt key and section, a byte that is not UTF-8, a range the wrong way round) and a file
// that holds no setting. Every axe rule runs; a serious or critical violation of a rule tagged
// WCAG 2.1 A or AA fails the check, listed with the elements it was found on, and the rest (lesser
// ones, and axe's best practices beyond WCAG) are listed too but pass. Runs offline: axe-core is
// read from node_modules and evaluated in each frame of the page, and any request for something
// outside the page fails the check.
//
// usage: node scripts/axe-check.mjs [SIM [TUNER_PAGE_FOLDER [OUT_FOLDER]]]
//   SIM                the native wobblemere-sim (build/dev/simulator/wobblemere-sim)
//   TUNER_PAGE_FOLDER  the built tuner page (build/wasm/tuner-page)
//   OUT_FOLDER         where the pages, the files and the screenshots go (build/dev/axe-check)
// Needs `npm ci --no-audit --no-fund` in the repository's root (puppeteer-core and axe-core, pinned
// in package.json).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launch } from './browser-check.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const sim = resolve(process.argv[2] || join(root, 'build/dev/simulator/wobblemere-sim'));
const pageDir = resolve(process.argv[3] || join(root, 'build/wasm/tuner-page'));
const out = resolve(process.argv[4] || join(root, 'build/dev/axe-check'));
const tunerFile = join(pageDir, 'Wobblemere Tuner.html');
const axeFile = join(root, 'node_modules/axe-core/axe.min.js');

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const FAILING = new Set(['serious', 'critical']);
// Each wait for the tuner page: the figures' evenings on two slow, shared cores fit in it.
const STEP_MS = 180000;

const say = (line) => console.log(`axe-check: ${line}`);
function stop(what) {
  console.error(`axe-check: FAILED: ${what}`);
  process.exit(1);
}

if (!existsSync(axeFile)) stop(`${axeFile} is missing: run npm ci --no-audit --no-fund in ${root}`);
if (!existsSync(sim)) stop(`${sim} is not built (cmake --build --preset dev)`);
if (!existsSync(tunerFile)) stop(`${tunerFile} is not built (cmake --build --preset wasm --target tuner-page)`);
const axeSource = readFileSync(axeFile, 'utf8');
const axeVersion = JSON.parse(readFileSync(join(root, 'node_modules/axe-core/package.json'), 'utf8')).version;

// ---- The settings files ----

rmSync(out, { recursive: true, force: true });
const files = {};
const shipped = readFileSync(join(root, 'Wobblemere.ini'));
for (const name of ['shipped', 'broken', 'empty']) mkdirSync(join(out, name), { recursive: true });
files.shipped = join(out, 'shipped', 'Wobblemere.ini');
writeFileSync(files.shipped, shipped);
// The shipped file with the mistakes a player makes, each giving the page another kind of line:
// markup as a key, a misspelt key, a misspelt section (and the timings it leaves unset under it),
// a Latin-1 byte in a value, and a range the wrong way round.
const brokenLines = [];
for (const line of shipped.toString('latin1').split('\n')) {
  if (line.startsWith('ROLL_FORCE_AIR=')) { brokenLines.push('ROLL_FORCE_AIR=5\xb2'); continue; }
  brokenLines.push(line === '[ON_HORSE]' ? '[ON_HORS]' : line);
  if (line === '[GENERAL]') brokenLines.push('<b>BOLD</b>=1', 'SINGKEY=71');
  if (line === '[VERY_DRUNK]') brokenLines.push('STAY_DOWN_MIN=9', 'STAY_DOWN_MAX=4');
}
files.broken = join(out, 'broken', 'Wobblemere.ini');
writeFileSync(files.broken, Buffer.from(brokenLines.join('\n'), 'latin1'));
// A file that is there but holds no setting: only a comment.
files.empty = join(out, 'empty', 'Wobblemere.ini');
writeFileSync(files.empty, '; nothing set yet\n');

// ---- The report pages ----

const reports = {};
for (const [name, ini] of Object.entries(files)) {
  reports[name] = join(out, `report-${name}.html`);
  try {
    execFileSync(sim, ['--ini', ini, '--report', reports[name]], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    stop(`wobblemere-sim --ini ${ini} --report failed (${e.status}): ${e.stderr}`);
  }
}

// ---- The browser ----

const browser = await launch();
// A backstop only: every wait below has its own limit and says what it waited for.
const deadline = setTimeout(() => {
  console.error('axe-check: FAILED: the whole check took over 20 minutes');
  browser.process()?.kill('SIGKILL');
  process.exit(1);
}, 20 * 60000);

// Opens a page that may ask for nothing but files (its own folder), data: and blob: URLs.
async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const problems = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (/^(file|data|blob|about):/.test(request.url())) return request.continue();
    problems.push(`the page asked for ${request.url()}`);
    return request.abort();
  });
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

// axe-core in every frame of the page (the tuner page shows the report page in a frame), each
// frame checked on its own: a frame's origin is "null" for a file, which axe's messages between
// frames do not cross.
async function audit(page) {
  const violations = [];
  for (const frame of page.frames()) {
    // A frame not yet given its page (the tuner's before the first evening) has nothing to check.
    if (frame.detached || !(await frame.evaluate(() => !!document.body?.childElementCount).catch(() => false))) continue;
    await frame.evaluate(axeSource);
    const found = await frame.evaluate(async (tags) => {
      const r = await window.axe.run(document, { iframes: false, resultTypes: ['violations'] });
      return r.violations.map((v) => ({
        id: v.id, impact: v.impact, help: v.help, wcag: v.tags.some((t) => tags.includes(t)),
        nodes: v.nodes.map((n) => ({ target: n.target.join(' '), summary: n.failureSummary, html: n.html.slice(0, 160) })),
      }));
    }, TAGS);
    const where = frame === page.mainFrame() ? '' : ' (in the frame)';
    for (const v of found) violations.push({ ...v, where });
  }
  return violations;
}

const results = [];
async function check(label, page, problems) {
  const violations = await audit(page);
  const shot = join(out, `${label.replace(/\W+/g, '-')}.png`);
  await page.screenshot({ path: shot, fullPage: true });
  const failing = violations.filter((v) => v.wcag && FAILING.has(v.impact));
  const elements = (vs) => vs.reduce((n, v) => n + v.nodes.length, 0);
  say(`${label}: ${failing.length} serious or critical WCAG rule(s) failed on ${elements(failing)} element(s); ` +
      `${violations.length - failing.length} other rule(s) on ${elements(violations) - elements(failing)} element(s)`);
  for (const v of violations) {
    say(`  ${v.impact} ${v.id}${v.wcag ? '' : ' (not a WCAG 2.1 A/AA rule)'}${v.where}: ${v.help} (${v.nodes.length} element(s))`);
    for (const n of v.nodes.slice(0, 8)) say(`    ${n.target}: ${n.html.replace(/\s+/g, ' ')}`);
  }
  for (const p of problems) say(`  ${p}`);
  results.push({ label, failing: failing.length, problems: problems.length });
}

try {
  for (const [name, file] of Object.entries(reports)) {
    const { page, problems } = await openPage(pathToFileURL(file).href);
    await check(`report page, ${name} file`, page, problems);
    await page.close();
  }

  // The tuner page: opened as a file, and each settings file opened in it as a player does,
  // through its file input (one chosen while the simulator still loads waits for it, so the first
  // goes in at once). Checked once the page has finished with that file: its status has gone
  // through some other state to Done, and the frame holds the evening's page of that file, not the
  // one before.
  const { page, problems } = await openPage(pathToFileURL(tunerFile).href);
  const input = await page.$('#file');
  if (!input) stop('the tuner page has no #file input');
  // Every status the page shows from now on, however briefly, and the frame's page so far marked.
  const watch = () => page.evaluate(() => {
    const el = document.getElementById('status');
    if (!window.axeStatuses) {
      new MutationObserver(() => window.axeStatuses.push(el.textContent))
        .observe(el, { childList: true, characterData: true, subtree: true });
    }
    window.axeStatuses = [];
    const shown = document.getElementById('report')?.contentDocument?.documentElement;
    if (shown) shown.dataset.axeSeen = '1';
  });
  const state = () => page.evaluate(() => {
    const shown = document.getElementById('report')?.contentDocument?.documentElement;
    return {
      status: document.getElementById('status')?.textContent || '',
      busy: window.axeStatuses.some((t) => !t.startsWith('Done')),
      report: !!shown && !shown.dataset.axeSeen && !!shown.querySelector('#timeline, #summary'),
    };
  });
  for (const [name, file] of Object.entries(files)) {
    const began = Date.now();
    await watch();
    await input.uploadFile(file);
    for (;;) {
      const s = await state();
      if (/failed|could not/i.test(s.status)) stop(`the tuner page says: ${s.status}`);
      if (s.busy && s.status.startsWith('Done') && s.report) break;
      if (Date.now() - began > STEP_MS) {
        stop(`waited ${STEP_MS / 1000} s for the tuner page to finish with the ${name} file; it says "${s.status}"`);
      }
      await new Promise((r) => setTimeout(r, 200));
    }
    say(`the tuner page finished with the ${name} file in ${((Date.now() - began) / 1000).toFixed(1)} s`);
    await check(`tuner page, ${name} file`, page, problems);
  }
  await page.close();
} finally {
  clearTimeout(deadline);
  await browser.close();
}

const failed = results.filter((r) => r.failing || r.problems);
if (failed.length) {
  stop(`${failed.map((r) => r.label).join('; ')}: serious or critical accessibility violations, or the page ` +
       `asked for something outside itself (listed above; screenshots in ${out})`);
}
say(`axe-core ${axeVersion}, rules tagged ${TAGS.join(', ')}: no serious or critical violation on ${results.length} ` +
    `pages (screenshots in ${out})`);
