// Calling an export of the tuner's module, for the page and its workers alike. Arguments are
// strings, numbers and byte arrays (a byte array goes in followed by its length). An export answers
// through Module.answer rather than a return value: an export whose stack switched fibers returns
// to JavaScript before its work is done.
'use strict';

function callWobblemere(M, fn, args) {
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
  M.answer = undefined;
  M.ccall(fn, null, types, values);
  if (M.answer === undefined) throw new Error(`${fn} gave no answer`);
  return M.answer;
}
