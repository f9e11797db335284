// Headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe: commands
// on fd 3, answers on fd 4, each message ending in a NUL byte), so that the browser checks need no
// network port and no npm package. Shared by scripts/report-check.mjs and scripts/tuner-check.mjs.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Starts Chromium with a profile of its own in the temporary folder. `onExit(code or signal)` is
// called when the browser stops before stop() asked it to.
export function launchChromium(tag, onExit) {
  const profile = mkdtempSync(join(tmpdir(), `wobblemere-${tag}-profile-`));
  const browser = spawn(process.env.CHROMIUM || '/usr/bin/chromium', [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--hide-scrollbars', '--mute-audio',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  browser.stderr.on('data', (d) => { log = (log + d).slice(-20000); });
  let gone = false;
  let stopping = false;
  browser.on('exit', (code, signal) => {
    gone = true;
    if (!stopping && onExit) onExit(code ?? signal);
  });

  const toBrowser = browser.stdio[3];
  const fromBrowser = browser.stdio[4];
  let nextId = 1;
  const waiting = new Map();
  const listeners = new Set();
  let buffered = Buffer.alloc(0);
  fromBrowser.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    for (let end; (end = buffered.indexOf(0)) >= 0;) {
      const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
      buffered = buffered.subarray(end + 1);
      if (message.id && waiting.has(message.id)) {
        const { ok, no, method } = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error) no(new Error(`${method}: ${message.error.message}`));
        else ok(message.result);
      } else if (message.method) {
        for (const l of [...listeners]) l(message);
      }
    }
  });

  return {
    // A command; resolves with its result, or fails with the browser's error.
    send(method, params = {}, sessionId) {
      const id = nextId++;
      const message = { id, method, params };
      if (sessionId) message.sessionId = sessionId;
      toBrowser.write(JSON.stringify(message) + '\0');
      return new Promise((ok, no) => waiting.set(id, { ok, no, method }));
    },
    // Calls `listener` with every event; returns what removes it.
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // The next event of this method (in this session).
    next(method, sessionId) {
      return new Promise((ok) => {
        const l = (m) => {
          if (m.method === method && m.sessionId === sessionId) {
            listeners.delete(l);
            ok(m.params);
          }
        };
        listeners.add(l);
      });
    },
    // The end of what the browser wrote to its error output.
    log: (chars = 2000) => log.slice(-chars),
    // Stops the browser, removes its profile, then calls `done`.
    stop(done) {
      stopping = true;
      let called = false;
      const cleanUp = () => {
        if (called) return;
        called = true;
        try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left in the temp folder */ }
        done();
      };
      if (gone) return cleanUp();
      browser.once('exit', cleanUp);
      setTimeout(cleanUp, 5000).unref();
      try { browser.kill('SIGKILL'); } catch { cleanUp(); }
    },
  };
}
