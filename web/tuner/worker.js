// What a worker of the tuner runs: one module instance of its own (the script's state is the
// instance's), jobs one after another; the page's evening runner and the settings search
// (proposal.js) start theirs alike. The page does not start a worker from this file: a page opened
// from a file may not (Chromium and Firefox refuse a worker script at a file: URL). It loads this
// file as one of its own scripts and writes the function's text, with the module's code and
// module-call.js, into the one Blob that every worker starts from (workerSource in tuner.js).
//
// Messages in: first { compiled } (the WebAssembly the page compiled), then { fn, args } for each
// job. Out: { ready } or { failed }, then { answer } or { error } for each job, in turn; while
// wm_find runs, { progress } (its share done) as it comes.
'use strict';

function wobblemereWorker() {
  let M = null;
  onmessage = (e) => {
    const { compiled, fn, args } = e.data;
    if (compiled) {
      newWobblemere(compiled).then((made) => {
        M = made;
        M.onFindProgress = (share) => postMessage({ progress: share });
        postMessage({ ready: true });
      }, (err) => postMessage({ failed: String((err && err.message) || err) }));
      return;
    }
    try {
      postMessage({ answer: callWobblemere(M, fn, args) });
    } catch (err) {
      postMessage({ error: String((err && err.message) || err) });
    }
  };
}
