// Calling an export of the tuner's module, for the page and its workers alike (a worker gets this
// function's text in its Blob). Arguments are strings, numbers and byte arrays: a byte array goes
// in as its place in the module's heap followed by its length, a string as a NUL-terminated UTF-8
// copy there. Both are put in the heap, not on the module's stack (1 MiB), so that a file of any
// size can be handed in, and freed again after the call. An export answers through Module.answer
// rather than a return value: an export whose stack switched fibers returns to JavaScript before
// its work is done.
'use strict';

function callWobblemere(M, fn, args) {
  const held = [];
  const put = (bytes, terminated) => {
    const size = bytes.length + (terminated ? 1 : 0);
    const at = M._malloc(Math.max(size, 1));
    if (!at) throw new Error(`the simulator has no room for ${bytes.length} bytes`);
    held.push(at);
    // Read HEAPU8 after the allocation: a heap that grew is a new buffer.
    M.HEAPU8.set(bytes, at);
    if (terminated) M.HEAPU8[at + bytes.length] = 0;
    return at;
  };
  try {
    const values = [];
    for (const a of args) {
      if (a instanceof Uint8Array) values.push(put(a, false), a.length);
      else if (typeof a === 'string') values.push(put(new TextEncoder().encode(a), true));
      else values.push(a);
    }
    M.answer = undefined;
    M.ccall(fn, null, values.map(() => 'number'), values);
    if (M.answer === undefined) throw new Error(`${fn} gave no answer`);
    return M.answer;
  } finally {
    // After a failure inside the module (an abort) freeing may fail too; the error that matters is
    // the first.
    try { for (const at of held) M._free(at); } catch (e) { /* the module is gone with its heap */ }
  }
}

// A module instance made from WebAssembly the caller compiled once: the page and each worker make
// theirs so, and a worker started again is ready without compiling anything.
function newWobblemere(compiled) {
  return new Promise((resolve, reject) => {
    WobblemereSim({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}
