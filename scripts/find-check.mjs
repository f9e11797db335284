// The settings search, as the tuner page gives it and as the command line does, for the same
// inputs: the tuner's module under node and the page in headless Chromium must answer the very
// bytes that `wobblemere-sim --find TARGETS -i FILE --json` prints. Through the page, as a player
// uses it: a bad target shows its problem beside its box; a typed target replaces the stated one in
// the figures' judgement; a "Set by" key takes the focus to its control; Find settings shows the
// proposal; "Use these" and Save write the file with only the proposed keys changed; the evening's
// frame holds no second table of figures. Screenshots in SCREENSHOT_FOLDER.
//
// With --bench, the benchmark instead: from the shipped file, every figure the wild preset states a
// target for, searched in the page (headless Chromium) and on the command line; prints both times
// and the evenings each simulated. Not a test: nothing is judged by its time.
//
// usage: node scripts/find-check.mjs PAGE_FOLDER MODULE.js NATIVE_SIM SCREENSHOT_FOLDER [--bench]
//   PAGE_FOLDER  build/wasm/tuner-page        MODULE.js  build/wasm/web/wobblemere-web.js
//   NATIVE_SIM   build/dev/simulator/wobblemere-sim       SCREENSHOT_FOLDER  build/wasm/find-check
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { runInThisContext } from 'node:vm';

import { captureSave, firstDifference as difference, launch, until as waitUntil } from './browser-check.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2).filter((a) => a !== '--bench');
const bench = process.argv.includes('--bench');
const [pageDir, modulePath, nativeSim, shotDir] = [
  args[0] || 'build/wasm/tuner-page', args[1] || 'build/wasm/web/wobblemere-web.js',
  args[2] || 'build/dev/simulator/wobblemere-sim', args[3] || 'build/wasm/find-check',
].map((p) => resolve(root, p));
const STEP_MS = 240000;

const say = (line) => console.log(`find-check: ${line}`);
const fail = (what) => { throw new Error(what); };
const need = (ok, what) => { if (!ok) fail(what); };
const until = (what, poll, ms = STEP_MS) => waitUntil(what, poll, ms);

function firstDifference(a, b) {
  const d = difference(a, b);
  return `at byte ${d.at}: ${d.a} against ${d.b}`;
}

const shipped = readFileSync(join(root, 'Wobblemere.ini'));
const work = mkdtempSync(join(tmpdir(), 'wobblemere-find-check-'));
writeFileSync(join(work, 'Wobblemere.ini'), shipped);

// The command line's answer for these targets ({name: text}) on the shipped file, and its time.
function nativeFind(targets) {
  const file = join(work, 'targets.ini');
  writeFileSync(file, `[targets]\n${Object.entries(targets).map(([k, v]) => `${k} = ${v}`).join('\n')}\n`);
  const t0 = performance.now();
  let out;
  try {
    out = execFileSync(nativeSim, ['--find', file, '-i', join(work, 'Wobblemere.ini'), '--json'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 26 });
  } catch (e) {
    out = e.stdout;  // a target not met exits 1, with its proposal printed all the same
  }
  return { json: out.replace(/\n$/, ''), ms: performance.now() - t0 };
}

// ---- The page ----

// Before the page's scripts (Save is captured by captureSave): the Blob URLs of scripts (the
// workers') still held are counted.
function countScriptUrls() {
  const makeUrl = URL.createObjectURL;
  const dropUrl = URL.revokeObjectURL;
  window.scriptUrls = new Set();
  URL.createObjectURL = (blob) => {
    const url = makeUrl(blob);
    if (blob.type === 'text/javascript') window.scriptUrls.add(url);
    return url;
  };
  URL.revokeObjectURL = (url) => {
    window.scriptUrls.delete(url);
    return dropUrl(url);
  };
}

// The page opened from its folder under its own policy (the search's worker runs as a player's
// does); it may ask for nothing but its own files, data: and blob: URLs.
async function openPage(browser) {
  const page = await browser.newPage();
  const problems = [];
  const dirUrl = pathToFileURL(pageDir).href + '/';
  page.on('pageerror', (e) => problems.push(`uncaught error: ${e.message ?? e}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  page.on('request', (r) => {
    if (!/^(data|blob|about):/.test(r.url()) && !r.url().startsWith(dirUrl)) problems.push(`the page asked for ${r.url()}`);
  });
  await page.setViewport({ width: 1280, height: 900 });
  await page.evaluateOnNewDocument(captureSave);
  await page.evaluateOnNewDocument(countScriptUrls);
  await page.goto(pathToFileURL(join(pageDir, 'Wobblemere Tuner.html')).href);
  await settled(page, 'the shipped file\'s evenings');
  return { page, problems };
}

const settled = (page, what) => until(what, () => page.evaluate(() =>
  document.body.dataset.settled === document.body.dataset.version && /^Done/.test(document.getElementById('status').textContent)));

// Types into a figure's Target box as a player does, then Tab.
async function typeTarget(page, name, text) {
  const box = await page.$(`#target-${name}`);
  need(box, `no Target box for ${name}`);
  await box.click({ clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
}

// Types a value into the form's box for a key, over the old one, then Tab.
async function typeValue(page, section, key, value) {
  const focused = await page.evaluate((name) => {
    const box = document.getElementById('form').elements[name];
    if (!box) return false;
    box.focus();
    box.select();
    return document.activeElement === box;
  }, `${section}/${key}`);
  need(focused, `the form has no box for [${section}] ${key}`);
  await page.keyboard.type(value);
  await page.keyboard.press('Tab');
}

const targetState = (page, name) => page.evaluate((n) => {
  const box = document.getElementById(`target-${n}`);
  const row = box.closest('tr');
  return { invalid: box.getAttribute('aria-invalid'), note: row.querySelector('.target-note').textContent,
    outside: row.classList.contains('outside'), placeholder: box.placeholder };
}, name);

async function search(page, what) {
  await page.evaluate(() => { window.tunerSearch = null; document.getElementById('find').click(); });
  const t0 = Date.now();
  await until(`the search for ${what}`, () => page.evaluate(() => !!window.tunerSearch));
  return { ...(await page.evaluate(() => window.tunerSearch)), wallMs: Date.now() - t0 };
}

async function saved(page) {
  await page.evaluate(() => { window.savedBlob = null; document.getElementById('save').click(); });
  const bytes = await until('Save', () => page.evaluate(async () =>
    (window.savedBlob ? [...new Uint8Array(await window.savedBlob.arrayBuffer())] : null)));
  return Buffer.from(bytes);
}

// Only the lines of the changed keys differ between two files' texts (same line count, same ends).
function onlyKeysChanged(before, after, changes) {
  const a = before.split(/(?<=\n)/);
  const b = after.split(/(?<=\n)/);
  need(a.length === b.length, `the saved file has ${b.length} lines, the original ${a.length}`);
  const keys = changes.map((c) => c.name);
  const differing = [];
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === b[i]) continue;
    differing.push(i + 1);
    const key = /^\s*([A-Za-z_0-9]+)\s*=/.exec(b[i]);
    need(key && keys.includes(key[1]), `line ${i + 1} changed but holds no proposed key: ${JSON.stringify(b[i])}`);
    need(/\r?\n$/.test(b[i]) === /\r?\n$/.test(a[i]) && b[i].endsWith('\r\n') === a[i].endsWith('\r\n'), `line ${i + 1} lost its line end`);
  }
  need(differing.length === changes.length, `${differing.length} lines changed for ${changes.length} proposed keys`);
}

async function check(browser) {
  // The module under node, called through the page's own web/tuner/module-call.js as web-check.mjs
  // does: the same request, the same bytes.
  const require = createRequire(import.meta.url);
  const M = await require(modulePath)({});
  const moduleCall = join(root, 'web', 'tuner', 'module-call.js');
  const callWobblemere = runInThisContext(`${readFileSync(moduleCall, 'utf8')}\ncallWobblemere;`, { filename: moduleCall });
  const moduleFind = (request) => callWobblemere(M, 'wm_find', [request]);
  // A player's goal, a fall about every 3 minutes walking very drunk, and one target no setting can
  // meet. (The search itself, the bystanders' targets among them, is the simulator's tests'.)
  const targets = {
    fall_walking_very_drunk: 'every 3:00',
    fall_running_very_drunk: 'every 5 s',
  };
  const cli = nativeFind(targets);
  const request = JSON.stringify({ settings: shipped.toString('utf8'), targets });
  const viaNode = moduleFind(request);
  need(viaNode === cli.json, `the module under node and the command line differ ${firstDifference(cli.json, viaNode)}`);
  const answer = JSON.parse(cli.json);
  need(answer.ok && answer.changes.length > 0, `the search proposed nothing: ${cli.json.slice(0, 300)}`);
  const impossible = answer.answers.find((a) => a.name === 'fall_running_very_drunk');
  need(impossible && !impossible.reachable && impossible.why, 'the target no setting can meet has no plain answer');
  say(`the module under node gives the command line's proposal byte for byte (${cli.json.length} bytes, ${answer.changes.length} keys changed)`);

  const { page, problems } = await openPage(browser);
  try {
    // A bad target: its problem beside its box, marked for assistive technology; the search refuses.
    await typeTarget(page, 'vomiting_very_drunk', 'every banana');
    let s = await targetState(page, 'vomiting_very_drunk');
    need(s.invalid === 'true' && /^Not a target: ./.test(s.note), `a bad target shows "${s.note}" (aria-invalid ${s.invalid})`);
    const shownProblem = s.note;
    await page.evaluate(() => document.getElementById('find').click());
    const refusal = await page.$eval('#search-status', (e) => e.textContent);
    need(/mend the target for vomiting very drunk/i.test(refusal), `Find settings with a bad target says "${refusal}"`);
    await page.screenshot({ path: join(shotDir, 'bad-target.png') });
    await typeTarget(page, 'vomiting_very_drunk', '');
    s = await targetState(page, 'vomiting_very_drunk');
    need(s.invalid === 'false', 'an emptied Target box still shows a problem');
    say(`a bad target shows: ${JSON.stringify(shownProblem)}; Find settings then says: ${JSON.stringify(refusal)}`);

    // A typed target replaces the stated one in the judgement: far from the file's figure, the
    // row is outside; the stated target is the box's placeholder.
    s = await targetState(page, 'fall_walking_very_drunk');
    need(!s.outside && s.placeholder, `before any target the walking falls row is outside or has no stated target (${JSON.stringify(s)})`);
    await typeTarget(page, 'fall_walking_very_drunk', 'every 30 min');
    s = await until('the typed target to be judged', async () => {
      const t = await targetState(page, 'fall_walking_very_drunk');
      return t.outside && /^yours:/.test(t.note) ? t : null;
    }, 10000);
    say(`a typed target judges the figure: ${JSON.stringify(s.note)}`);

    // A "Set by" key takes the focus to its control.
    const focused = await page.evaluate(() => {
      const link = document.querySelector('tr[data-name="fall_walking_very_drunk"] a.set-by');
      link.click();
      const a = document.activeElement;
      const r = a.getBoundingClientRect();
      return { name: a.name, link: `${link.dataset.section}/${link.dataset.key}`, inView: r.top >= 0 && r.bottom <= innerHeight };
    });
    need(focused.name === focused.link && focused.inView, `"Set by" ${focused.link} left the focus on "${focused.name}" (in view: ${focused.inView})`);
    // The figures stay in sight beside the form.
    const panel = await page.evaluate(() => {
      const r = document.getElementById('figures-table').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, scrolled: scrollY };
    });
    need(panel.scrolled > 1000 && panel.top < 900 && panel.bottom > 0, `the figures table is out of sight at the form (${JSON.stringify(panel)})`);
    await page.screenshot({ path: join(shotDir, 'set-by.png') });
    say(`"Set by" focuses ${focused.name}; the figures table stays in sight ${Math.round(panel.scrolled)} px down the page`);

    // The evening's frame: plot and timeline, no table of figures of its own.
    const frame = await until('the evening\'s frame', () => page.evaluate(() => {
      const d = document.getElementById('report').contentDocument;
      const done = document.getElementById('evening').dataset.version === document.body.dataset.version;
      return done && d && d.querySelector('svg') ? { tuning: !!d.getElementById('tuning'), plot: true } : null;
    }));
    need(!frame.tuning && frame.plot, `the evening's frame: figures table ${frame.tuning}, plot ${frame.plot}`);

    // Progress, then Cancel: the search stops and nothing is proposed.
    await typeTarget(page, 'fall_walking_very_drunk', 'every 3:00');
    const heldBefore = await page.evaluate(() => window.scriptUrls.size);
    await page.click('#find');
    const progress = await until('the search\'s progress', () => page.evaluate(() => {
      const p = document.getElementById('find-progress');
      return !p.hidden && p.value > 0 ? p.value : 0;
    }));
    await page.click('#find-cancel');
    const cancelled = await page.evaluate(() => ({ status: document.getElementById('search-status').textContent,
      proposal: document.getElementById('proposal').textContent, find: !document.getElementById('find').disabled }));
    need(/cancelled/.test(cancelled.status) && cancelled.proposal === '' && cancelled.find, `after Cancel: ${JSON.stringify(cancelled)}`);
    const heldAfter = await page.evaluate(() => window.scriptUrls.size);
    need(heldAfter === heldBefore, `a cancelled search left ${heldAfter - heldBefore} Blob URL(s) of its worker held`);
    say(`the search showed its progress (${Math.round(progress * 100)}%) and stopped on Cancel`);

    // An edit while the search runs stops it: a proposal for the text the player left would be late.
    await page.click('#find');
    await until('the search under way', () => page.evaluate(() => !document.getElementById('find-cancel').hidden));
    await typeValue(page, 'MODERATELY_DRUNK', 'DRUNK_SOUNDS_MIN', '51');
    const stopped = await until('the search stopped by the edit', () => page.evaluate(() => {
      const status = document.getElementById('search-status').textContent;
      return /file changed/.test(status) && !document.getElementById('find').disabled
        ? { status, proposal: document.getElementById('proposal').textContent } : null;
    }));
    need(stopped.proposal === '', `an edit during the search left a proposal: ${JSON.stringify(stopped)}`);
    await typeValue(page, 'MODERATELY_DRUNK', 'DRUNK_SOUNDS_MIN', '50');
    await settled(page, 'the file as it was');
    say(`an edit stopped the search: ${JSON.stringify(stopped.status)}`);

    // A browser that refuses the search its worker: one line says so, and nothing is left running.
    const refused = await page.evaluate(() => {
      const Allowed = window.Worker;
      window.Worker = class { constructor() { throw new DOMException('workers are refused here', 'SecurityError'); } };
      const before = window.scriptUrls.size;
      document.getElementById('find').click();
      window.Worker = Allowed;
      return { status: document.getElementById('search-status').textContent, find: !document.getElementById('find').disabled,
        held: window.scriptUrls.size - before };
    });
    need(/needs a worker.*wobblemere-sim --find/.test(refused.status) && refused.find && refused.held === 0,
         `with its worker refused the search: ${JSON.stringify(refused)}`);
    say(`with its worker refused the search says: ${JSON.stringify(refused.status)}`);

    // The search through the page: the same bytes again.
    for (const [name, text] of Object.entries(targets)) await typeTarget(page, name, text);
    await settled(page, 'the targets taken');
    const found = await search(page, 'the player\'s goal');
    const asked = JSON.parse(found.request);
    need(asked.settings === shipped.toString('utf8') && JSON.stringify(Object.entries(asked.targets).sort()) ===
         JSON.stringify(Object.entries(targets).sort()), `the page asked for ${found.request.slice(0, 200)}…`);
    need(found.json === cli.json, `the page and the command line differ ${firstDifference(cli.json, found.json)}`);
    const shown = await page.evaluate(() => ({
      keys: [...document.querySelectorAll('#proposal tbody tr')].length,
      text: document.getElementById('proposal').textContent,
    }));
    need(shown.text.includes(impossible.why), 'the proposal does not give the impossible target\'s answer in the simulator\'s words');
    await page.evaluate(() => document.getElementById('proposal').scrollIntoView());
    await page.screenshot({ path: join(shotDir, 'proposal.png') });
    await page.screenshot({ path: join(shotDir, 'proposal-full.png'), fullPage: true });
    say(`the page gives the command line's proposal byte for byte (search ${(found.ms / 1000).toFixed(1)} s in the page)`);

    // Use these, then Save: only the proposed keys change, and the file is the proposal's.
    await page.click('#use-proposal');
    await settled(page, 'the proposed values');
    const bytes = await saved(page);
    need(bytes.toString('utf8') === answer.proposed, `Save wrote other bytes than the proposal's ${firstDifference(answer.proposed, bytes.toString('utf8'))}`);
    onlyKeysChanged(shipped.toString('utf8'), bytes.toString('utf8'), answer.changes);
    const changes = await page.evaluate(() => [...document.querySelectorAll('#changes-table tbody tr')].map((r) =>
      ({ key: r.classList.contains('key-change'), marked: r.classList.contains('beyond'), text: r.textContent })));
    const keyRows = changes.filter((c) => c.key).map((c) => c.text);
    need(answer.changes.every((c) => keyRows.some((t) => t.includes(c.key))), `"What changed" names ${JSON.stringify(keyRows)}`);
    // The proposal changed none of the keys of these: whatever they moved is the evenings' luck.
    const untouched = changes.filter((c) => !c.key && /^(Falls riding drunk|Falls at the bar above 0\.91)/.test(c.text));
    need(untouched.every((c) => !c.marked), `"What changed" marks figures the proposal did not touch: ${JSON.stringify(untouched)}`);
    await page.evaluate(() => document.getElementById('changes').scrollIntoView());
    await page.screenshot({ path: join(shotDir, 'what-changed.png') });
    say(`Use these and Save change only the ${answer.changes.length} proposed keys; "What changed" names them and marks ` +
        `${changes.filter((c) => c.marked).length} figures beyond their precision`);
    need(problems.length === 0, problems.join('; '));

    // WCAG 2.1 AA in the panel (the figures and their targets, the search and its proposal, what
    // changed), as it stands with a proposal and its changes shown.
    // axe-core goes in as source evaluated in the page (as axe-check does), not as a script tag,
    // which the page's own policy refuses.
    await page.evaluate(readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8'));
    const axe = await page.evaluate(async () => {
      const r = await window.axe.run({ include: [['#panel']] }, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
      return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
    });
    need(axe.length === 0, `axe-core finds in the panel: ${axe.join('; ')}`);
    // (axe's own attempt to read the style sheet from file: fails in the console: not the page's.)
    say('axe-core (WCAG 2.1 AA) finds nothing in the panel with a proposal shown');
  } finally {
    await page.close();
  }
}

async function benchmark(browser) {
  // The wild preset's stated targets, as the page shows them when it opens wild.ini.
  const { page, problems } = await openPage(browser);
  try {
    await page.click('[data-start="wild"]');
    await until('wild.ini', () => page.evaluate(() => document.getElementById('file-name').textContent === 'wild.ini'));
    await settled(page, 'wild.ini\'s evenings');
    const targets = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('input.target')]
      .filter((b) => b.placeholder && b.placeholder !== 'none').map((b) => [b.dataset.name, b.placeholder])));
    await page.click('[data-start="shipped"]');
    await until('the shipped file', () => page.evaluate(() => document.getElementById('file-name').textContent === 'Wobblemere.ini'));
    await settled(page, 'the shipped file\'s evenings');
    for (const [name, text] of Object.entries(targets)) await typeTarget(page, name, text);
    await settled(page, 'the targets taken');
    const found = await search(page, 'the wild preset\'s targets');
    const cli = nativeFind(targets);
    need(found.json === cli.json, `the page and the command line differ ${firstDifference(cli.json, found.json)}`);
    const a = JSON.parse(found.json);
    say(`benchmark: ${Object.keys(targets).length} figures, shipped file to the wild preset's targets`);
    say(`  page (headless Chromium): ${(found.ms / 1000).toFixed(1)} s, ${a.evenings} evenings ` +
        `(${found.held} of them taken from the figures the page had measured); ` +
        `command line: ${(cli.ms / 1000).toFixed(1)} s, the same ${a.evenings} evenings; ` +
        `${a.answers.filter((x) => x.met).length} of ${a.answers.length} targets met, ${a.changes.length} keys changed`);
    need(problems.length === 0, problems.join('; '));
  } finally {
    await page.close();
  }
}

mkdirSync(shotDir, { recursive: true });
const browser = await launch();
let code = 0;
try {
  await (bench ? benchmark(browser) : check(browser));
  if (!bench) say('passed');
} catch (e) {
  console.error(`find-check: FAILED: ${e.message}`);
  code = 1;
} finally {
  await browser.close().catch(() => {});
  rmSync(work, { recursive: true, force: true });
}
process.exit(code);
