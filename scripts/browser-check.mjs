// What the browser checks share (tuner-check, find-check, axe-check, report-check), and the large
// test files that web-check and tuner-check both hand the checker: one place for each, so that the
// checks launch the same browsers, wait alike and read the same files.

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A headless browser over puppeteer-core: 'chromium' (Debian's, or $CHROMIUM) or 'firefox'
// (firefox-esr, or $FIREFOX, over WebDriver BiDi), with `extraArgs` after the usual ones.
// puppeteer-core is loaded only here, so that web-check, which drives no browser, runs without it.
export async function launch(engine = 'chromium', extraArgs = []) {
  const { default: puppeteer } = await import('puppeteer-core');
  if (engine === 'firefox') {
    return puppeteer.launch({ browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr', headless: true, args: extraArgs });
  }
  return puppeteer.launch({
    browser: 'chrome', executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run', '--hide-scrollbars',
      '--mute-audio', ...extraArgs],
  });
}

// Resolves with the value of the first truthy poll, or fails naming what it waited for, also
// when the page stops answering the polls.
export async function until(what, poll, ms) {
  const end = Date.now() + ms;
  let timer;
  const late = new Promise((_, no) => {
    timer = setTimeout(() => no(new Error(`waited ${ms / 1000} s for ${what}`)), ms);
  });
  try {
    for (;;) {
      const v = await Promise.race([poll(), late]);
      if (v) return v;
      if (Date.now() > end) throw new Error(`waited ${ms / 1000} s for ${what}`);
      await sleep(100);
    }
  } finally {
    clearTimeout(timer);
  }
}

// For evaluateOnNewDocument, before the page's own scripts: what Save hands the browser (the Blob
// in window.savedBlob, the name in window.savedName) is kept instead of downloaded.
export function captureSave() {
  const makeUrl = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    if (blob.type === 'application/octet-stream') window.savedBlob = blob;
    return makeUrl(blob);
  };
  document.addEventListener('click', (e) => {
    if (e.target instanceof HTMLAnchorElement && e.target.download) {
      window.savedName = e.target.download;
      e.preventDefault();
    }
  }, true);
}

// Where two strings or byte buffers first differ: the offset and the text around it on each side
// (bytes read one character each), as JSON strings.
export function firstDifference(a, b, around = 50) {
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) ++at;
  const near = (x) => {
    const from = Math.max(0, at - around);
    return JSON.stringify(typeof x === 'string' ? x.slice(from, at + around) : Buffer.from(x.subarray(from, at + around)).toString('latin1'));
  };
  return { at, a: near(a), b: near(b) };
}

// Files no player means to open, which the checker must read all the same: `shipped` (the settings
// file's bytes) padded with comment lines to 12 MB, and 3 MB of bytes that are no text (a fixed
// pattern, so that every run checks the same file).
export function bigFiles(shipped) {
  const pad = '; a comment line that pads this settings file out to a size no settings file needs\r\n';
  const padded = Buffer.concat([shipped, Buffer.from(pad.repeat(Math.ceil(12e6 / pad.length)), 'latin1')]);
  const binary = Buffer.alloc(3 * 1024 * 1024);
  for (let i = 0, x = 2463534242; i < binary.length; ++i) {
    x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
    binary[i] = x & 0xff;
  }
  return { padded, binary };
}
