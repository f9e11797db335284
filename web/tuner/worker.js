// One module instance per worker: the script's state is the instance's own, so a worker runs its
// evenings one after another. Each message names an export and its arguments (strings, numbers and
// byte arrays, a byte array followed by its length); the answer goes back with the message's id.
'use strict';
importScripts('module-call.js', 'wobblemere-web.js');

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
  try {
    postMessage({ id, answer: callWobblemere(M, fn, args) });
  } catch (err) {
    postMessage({ id, error: String(err) });
  }
};
