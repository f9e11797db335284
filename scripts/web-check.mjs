// The WebAssembly build against the native one, byte for byte: the tuner's module (run under node)
// must answer exactly what wobblemere-sim prints for the same files and seeds - the checker's JSON,
// the spread over evenings as --runs --json, the preview page as --report writes it, and the
// figures to tune by as the tuner page measures them, evening by evening, against --json's. The calls
// go through the page's own web/tuner/module-call.js (files into the module's heap), and the
// checker also reads a 12 MB settings file and a 3 MB binary file, as a player may drop on the page.
//
// usage: node scripts/web-check.mjs MODULE.js NATIVE_SIM [RUNS]
//   MODULE.js   build/wasm/web/wobblemere-web.js
//   NATIVE_SIM  build/dev/simulator/wobblemere-sim
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInThisContext } from 'node:vm';

import { bigFiles, firstDifference } from './browser-check.mjs';

const [modulePath, nativeSim, runsArg] = process.argv.slice(2);
if (!modulePath || !nativeSim) {
  console.error('usage: node scripts/web-check.mjs MODULE.js NATIVE_SIM [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 4);
const require = createRequire(import.meta.url);
const factory = require(resolve(modulePath));
const M = await factory({});

// The page's call into the module: a classic browser script, run here as one.
const moduleCall = join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'tuner', 'module-call.js');
const callWobblemere = runInThisContext(`${readFileSync(moduleCall, 'utf8')}\ncallWobblemere;`, { filename: moduleCall });
const call = (fn, args) => callWobblemere(M, fn, args);

const work = mkdtempSync(join(tmpdir(), 'wobblemere-web-check-'));
const native = (args) => execFileSync(resolve(nativeSim), args, { cwd: work, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
const nativeStatus = (args) => {
  try { return native(args); } catch (e) { return e.stdout; }  // a file with errors exits 1
};

// Settings files: the shipped one, both presets, one full of mistakes and one with keys missing.
const shipped = readFileSync('Wobblemere.ini');
const missing = Buffer.from(shipped.toString('latin1').split(/(?<=\n)/)
  .filter((l) => !/^(MAX_TIME|STAY_DOWN_MAX|MIN_TIME_RUNNING)=/.test(l)).join(''), 'latin1');
const files = [
  ['Wobblemere.ini', shipped],
  ['mild.ini', readFileSync('presets/mild.ini')],
  ['wild.ini', readFileSync('presets/wild.ini')],
  ['awkward.ini', readFileSync('tools/e2e/ini/awkward.ini')],
  ['missing.ini', missing],
];
const seeds = [1, 7];

let failed = 0;
let compared = 0;
function same(what, a, b) {
  ++compared;
  if (a === b) return;
  ++failed;
  const d = firstDifference(a, b, 60);
  console.error(`web-check: FAILED: ${what} differs from the native build at byte ${d.at}:`);
  console.error(`  native: ${d.a}`);
  console.error(`  wasm:   ${d.b}`);
}

// Files no player means to open, which the checker must read all the same: the shipped settings
// padded with comments to 12 MB, and 3 MB of bytes that are no text.
const { padded, binary } = bigFiles(shipped);
for (const [name, bytes] of [['padded.ini', padded], ['binary.asi', binary]]) {
  writeFileSync(join(work, name), bytes);
  same(`--check ${name} --json`, nativeStatus(['--check', name, '--json']), call('wm_check', [name, new Uint8Array(bytes)]));
}

let wasmMs = 0;
for (const [name, bytes] of files) {
  writeFileSync(join(work, name), bytes);
  const u8 = new Uint8Array(bytes);
  same(`--check ${name} --json`, nativeStatus(['--check', name, '--json']), call('wm_check', [name, u8]));
  for (const seed of seeds) {
    const t0 = performance.now();
    const figures = [];
    for (let k = 0; k < runs; ++k) figures.push(JSON.parse(call('wm_evening', [name, u8, seed + k])));
    wasmMs += performance.now() - t0;
    same(`-i ${name} --runs ${runs} --seed ${seed} --json`, native(['-i', name, '--runs', String(runs), '--seed', String(seed), '--json']),
         call('wm_spread', [name, JSON.stringify(figures)]));
  }
  const page = join(work, `${basename(name, '.ini')}.html`);
  native(['-i', name, '--seed', '1', '--report', page, '--no-plot', '--timeline', 'none']);
  same(`-i ${name} --report (seed 1)`, readFileSync(page, 'utf8'), call('wm_page', [name, u8, 1]));
}
// The figures to tune by as the tuner page measures them, one evening a message: the plan, each
// evening on its own (in the plan's order here; the page's lanes finish them in any), and the
// figures from their sums, against the "tuning" rows of wobblemere-sim --ini FILE --json at the
// effort both measure with unless told otherwise. Compared as values (the command line indents
// its JSON): every name, text and number to its last bit. The page's plan runs one evening of
// every situation before the next seed's, so its first half is the first half of the seeds: the
// figures from those alone must be the command line's measured on that many evenings
// (WOBBLEMERE_FIGURE_EFFORT), as the page shows them while the rest run.
const figureFiles = files.filter(([name]) => name === 'Wobblemere.ini' || name === 'wild.ini');
let figureMs = 0;
let figureEvenings = 0;
const nativeTuning = (name, effort) => {
  const env = { ...process.env };
  if (effort) env.WOBBLEMERE_FIGURE_EFFORT = effort;
  else delete env.WOBBLEMERE_FIGURE_EFFORT;
  const out = execFileSync(resolve(nativeSim), ['--ini', name, '--json'], { cwd: work, encoding: 'utf8', env, maxBuffer: 1 << 28 });
  return JSON.stringify(JSON.parse(out).tuning, null, 1);
};
for (const [name, bytes] of figureFiles) {
  writeFileSync(join(work, name), bytes);
  const u8 = new Uint8Array(bytes);
  const t0 = performance.now();
  const jobs = JSON.parse(call('wm_figures_plan', [u8]));
  const sums = jobs.map((j) => call('wm_situation_evening', [u8, j.situation, j.minutes, j.seed]));
  const all = JSON.parse(call('wm_figures_from', [name, u8, `[${sums.join(',')}]`]));
  figureMs += performance.now() - t0;
  figureEvenings += jobs.length;
  same(`--ini ${name} --json: the figures to tune by over the page's ${jobs.length} evenings`, nativeTuning(name, null),
       JSON.stringify(all.tuning, null, 1));
  const seeds = [...new Set(jobs.map((j) => j.seed))].sort((x, y) => x - y);
  const firstSeeds = seeds.slice(0, seeds.length / 2);
  const half = sums.map((x, i) => (firstSeeds.includes(jobs[i].seed) ? x : 'null'));
  // The effort's own evening length: the shortest, as a situation's is only ever lengthened.
  const minutes = Math.min(...jobs.map((j) => j.minutes));
  const part = JSON.parse(call('wm_figures_from', [name, u8, `[${half.join(',')}]`]));
  same(`WOBBLEMERE_FIGURE_EFFORT=${firstSeeds.length}x${minutes} --ini ${name} --json: the figures over the first ` +
       `${firstSeeds.length} seeds of the page's evenings`, nativeTuning(name, `${firstSeeds.length}x${minutes}`),
       JSON.stringify(part.tuning, null, 1));
}

rmSync(work, { recursive: true, force: true });
if (failed) {
  console.error(`web-check: ${failed} of ${compared} outputs differ`);
  process.exit(1);
}
const evenings = files.length * seeds.length * runs;
console.log(`web-check: ${compared} outputs of the WebAssembly module identical to the native build's ` +
            `(${files.length} settings files: the checker, also on a 12 MB and a 3 MB binary file; spreads over ${runs} evenings on seeds ${seeds.join(' and ')}, ` +
            `the preview page; the figures to tune by of ${figureFiles.map(([n]) => n).join(' and ')} one evening a call); ` +
            `${evenings} evenings in ${(wasmMs / 1000).toFixed(1)} s under node, the figures' ${figureEvenings} in ${(figureMs / 1000).toFixed(1)} s`);
