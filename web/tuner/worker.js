// One module instance per worker: the script's state is the instance's own, so a worker runs its
// evenings one after another. Each message names an export and its arguments (strings, numbers and
// byte arrays, a byte array followed by its length); the answer goes back with the message's id.
'use strict';
importScripts('wobblemere-web.js');

const ready = WobblemereSim({});

onmessage = async (e) => {
  const { id, fn, args } = e.data;
  let M;
  try {
    M = await ready;
  } catch (err) {
    postMessage({ id, error: `the simulator did not load: ${err}` });
    return;
  }
  if (fn === 'ready') {
    postMessage({ id, answer: '' });
    return;
  }
  const types = [];
  const values = [];
  for (const a of args) {
    if (a instanceof Uint8Array) {
      types.push('array', 'number');
      values.push(a, a.length);
    } else {
      types.push(typeof a === 'number' ? 'number' : 'string');
      values.push(a);
    }
  }
  try {
    M.answer = undefined;
    M.ccall(fn, null, types, values);
    postMessage({ id, answer: M.answer });
  } catch (err) {
    postMessage({ id, error: String(err) });
  }
};
