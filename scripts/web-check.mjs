// The WebAssembly build against the native one, byte for byte: the tuner's module (run under node)
// must answer exactly what wobblemere-sim prints for the same files and seeds - the checker's JSON,
// the spread over evenings as --runs --json, and the preview page as --report writes it.
//
// usage: node scripts/web-check.mjs MODULE.js NATIVE_SIM [RUNS]
//   MODULE.js   build/wasm/web/wobblemere-web.js
//   NATIVE_SIM  build/dev/simulator/wobblemere-sim
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';

const [modulePath, nativeSim, runsArg] = process.argv.slice(2);
if (!modulePath || !nativeSim) {
  console.error('usage: node scripts/web-check.mjs MODULE.js NATIVE_SIM [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 4);
const require = createRequire(import.meta.url);
const factory = require(resolve(modulePath));
const M = await factory({});

function call(fn, args) {
  const types = [];
  const values = [];
  for (const a of args) {
    if (a instanceof Uint8Array) { types.push('array', 'number'); values.push(a, a.length); }
    else { types.push(typeof a === 'number' ? 'number' : 'string'); values.push(a); }
  }
  M.answer = undefined;
  M.ccall(fn, null, types, values);
  return M.answer;
}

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
  let at = 0;
  while (at < a.length && a[at] === b[at]) ++at;
  console.error(`web-check: FAILED: ${what} differs from the native build at byte ${at}:`);
  console.error(`  native: ${JSON.stringify(a.slice(Math.max(0, at - 60), at + 60))}`);
  console.error(`  wasm:   ${JSON.stringify(b.slice(Math.max(0, at - 60), at + 60))}`);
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
rmSync(work, { recursive: true, force: true });
if (failed) {
  console.error(`web-check: ${failed} of ${compared} outputs differ`);
  process.exit(1);
}
const evenings = files.length * seeds.length * runs;
console.log(`web-check: ${compared} outputs of the WebAssembly module identical to the native build's ` +
            `(${files.length} settings files: the checker, spreads over ${runs} evenings on seeds ${seeds.join(' and ')}, ` +
            `the preview page); ${evenings} evenings in ${(wasmMs / 1000).toFixed(1)} s under node`);
