// One evening of the tuner's WebAssembly module against one of the native simulator, measured in
// one run on the same machine: the same settings file and seeds, the two taken in turn so that
// whatever else the machine does weighs on both alike.
//
// usage: node --no-experimental-fetch scripts/web-bench.mjs MODULE.js NATIVE_SIM [EVENINGS]
//   MODULE.js   build/wasm/web/wobblemere-web.js
//   NATIVE_SIM  build/dev/simulator/wobblemere-sim (a Release build, as the module is)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [modulePath, nativeSim, eveningsArg] = process.argv.slice(2);
if (!modulePath || !nativeSim) {
  console.error('usage: node --no-experimental-fetch scripts/web-bench.mjs MODULE.js NATIVE_SIM [EVENINGS]');
  process.exit(2);
}
const evenings = Number(eveningsArg || 10);
const require = createRequire(import.meta.url);
const M = await require(resolve(modulePath))({});
const bytes = new Uint8Array(readFileSync('Wobblemere.ini'));

function wasmEvening(seed) {
  M.answer = undefined;
  const start = performance.now();
  M.ccall('wm_evening', null, ['string', 'array', 'number', 'number'], ['Wobblemere.ini', bytes, bytes.length, seed]);
  const ms = performance.now() - start;
  if (!M.answer || M.answer === 'null') throw new Error(`wm_evening gave no evening for seed ${seed}`);
  return ms;
}

// One evening in its own process, as --runs 1 runs it (the process's start is a few milliseconds).
function nativeEvening(seed) {
  const start = performance.now();
  const r = spawnSync(resolve(nativeSim), ['-i', 'Wobblemere.ini', '--runs', '1', '--seed', String(seed), '--json'],
                      { stdio: ['ignore', 'ignore', 'ignore'] });
  const ms = performance.now() - start;
  if (r.status !== 0) throw new Error(`${nativeSim} exited ${r.status} for seed ${seed}`);
  return ms;
}

const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
wasmEvening(1);  // the first call compiles the module's hot code
const wasm = [], native = [];
for (let seed = 1; seed <= evenings; ++seed) {
  native.push(nativeEvening(seed));
  wasm.push(wasmEvening(seed));
}
const w = median(wasm), n = median(native);
console.log(`web-bench: ${evenings} evenings of the built-in evening with Wobblemere.ini, median per evening: ` +
            `WebAssembly ${(w / 1000).toFixed(3)} s, native ${(n / 1000).toFixed(3)} s, ${(w / n).toFixed(2)} times native`);
