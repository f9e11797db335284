// Opens a report page in headless Chromium, as a player's browser would, and checks what a player
// sees: the findings, the summary table, the plot and the timeline are there and laid out, the page
// asked for nothing beyond itself and raised no error. Writes a screenshot of the whole page.
//
// Talks to Chromium over the DevTools protocol on a pipe (scripts/chromium-pipe.mjs), so it needs
// no network port and no npm package.
//
// usage: node report-check.mjs PAGE.html SCREENSHOT.png EXPECTED_TEXT...
//   each EXPECTED_TEXT must appear in the findings section as the browser renders it.
import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './chromium-pipe.mjs';

const [pagePath, shotPath, ...expected] = process.argv.slice(2);
if (!pagePath || !shotPath) {
  console.error('usage: node report-check.mjs PAGE.html SCREENSHOT.png [EXPECTED_FINDING_TEXT...]');
  process.exit(2);
}
const pageUrl = pathToFileURL(resolve(pagePath)).href;

const problems = [];
let finished = false;
// Ends the check with this status: the browser is stopped and its profile removed first, and
// nothing on the way can turn a failure into a pass.
function finish(code) {
  if (finished) return;
  finished = true;
  process.exitCode = code;
  clearTimeout(deadline);
  chromium.stop(() => process.exit(code));
}
const chromium = launchChromium('report-check', (how) => {
  if (finished) return;
  console.error(`report-check: FAILED: Chromium stopped (${how})`);
  console.error(chromium.log());
  finish(1);
});
const deadline = setTimeout(() => {
  console.error('report-check: FAILED: Chromium did not answer within 60 s');
  console.error(chromium.log());
  finish(1);
}, 60000);
const { send, next } = chromium;

// ---- What the page does while it loads ----
chromium.listen((m) => {
  const p = m.params;
  switch (m.method) {
    case 'Runtime.exceptionThrown':
      problems.push(`script error: ${p.exceptionDetails.exception?.description ?? p.exceptionDetails.text}`);
      break;
    case 'Runtime.consoleAPICalled':
      if (p.type === 'error' || p.type === 'warning' || p.type === 'assert')
        problems.push(`console ${p.type}: ${p.args.map((a) => a.value ?? a.description).join(' ')}`);
      break;
    case 'Log.entryAdded':
      // Blocked loads, security-policy violations and the like; Chromium's own notes are 'verbose'.
      if (p.entry.level === 'error' || p.entry.level === 'warning')
        problems.push(`browser ${p.entry.level} (${p.entry.source}): ${p.entry.text}${p.entry.url ? ' ' + p.entry.url : ''}`);
      break;
    case 'Network.requestWillBeSent':
      if (p.request.url !== pageUrl) problems.push(`the page asked for ${p.request.url}`);
      break;
    default:
      break;
  }
});

// What the browser made of the page, measured in the page itself (the page has no script of its own).
function inspect(expectedFindings) {
  const box = (el) => (el ? el.getBoundingClientRect() : { width: 0, height: 0 });
  const visible = (el) => !!el && box(el).width > 0 && box(el).height > 0 && getComputedStyle(el).visibility !== 'hidden';
  const text = (el) => (el ? el.innerText.replace(/\s+/g, ' ') : '');
  const findings = document.querySelector('#findings');
  const summary = document.querySelector('#summary table');
  const plot = document.querySelector('#plot svg');
  const timeline = document.querySelector('#timeline table');
  const result = {
    charset: document.characterSet,
    title: document.title,
    scripts: document.scripts.length,
    findingsFirst: !!findings && document.querySelector('main > section') === findings,
    findingsVisible: visible(findings),
    findingsText: text(findings),
    missingFindings: expectedFindings.filter((t) => !text(findings).includes(t.replace(/\s+/g, ' '))),
    summaryRows: summary ? summary.querySelectorAll('tbody tr:not(.group)').length : 0,
    summaryVisible: visible(summary),
    bandRows: document.querySelectorAll('#bands tbody tr').length,
    plotIsSvg: !!plot && plot instanceof SVGSVGElement,
    plotWidth: Math.round(box(plot).width),
    plotHeight: Math.round(box(plot).height),
    plotLines: plot ? plot.querySelectorAll('polyline').length : 0,
    plotPoints: plot ? Math.max(0, ...[...plot.querySelectorAll('polyline')].map((l) => l.points.length)) : 0,
    timelineRows: timeline ? timeline.querySelectorAll('tbody tr').length : 0,
    settingsRows: document.querySelectorAll('#settings tbody tr').length,
    pageWidth: document.documentElement.scrollWidth,
    viewWidth: window.innerWidth,
    pageHeight: document.documentElement.scrollHeight,
    // Cells whose text runs out of them, and tables or boxes wider than the room they have (they
    // would run under their neighbours).
    overflowingCells: [...document.querySelectorAll('td, th')].filter((c) => c.scrollWidth > c.clientWidth + 1).length,
    overflowingBoxes: [...document.querySelectorAll('section, section div, section table')]
      .filter((el) => el.getBoundingClientRect().width > el.parentElement.getBoundingClientRect().width + 1 ||
                      el.scrollWidth > el.clientWidth + 1)
      .map((el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + (el.className ? '.' + el.className : '')),
  };
  return result;
}

async function main() {
  const { targetInfos } = await send('Target.getTargets');
  const page = targetInfos.find((t) => t.type === 'page');
  if (!page) throw new Error('Chromium opened no page');
  const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
  for (const domain of ['Page', 'Runtime', 'Log', 'Network']) await send(`${domain}.enable`, {}, sessionId);
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false }, sessionId);

  const loaded = next('Page.loadEventFired', sessionId);
  const nav = await send('Page.navigate', { url: pageUrl }, sessionId);
  if (nav.errorText) throw new Error(`cannot open ${pageUrl}: ${nav.errorText}`);
  await loaded;

  const evaluated = await send('Runtime.evaluate', {
    expression: `(${inspect.toString()})(${JSON.stringify(expected)})`,
    returnByValue: true,
  }, sessionId);
  if (evaluated.exceptionDetails) throw new Error(`inspecting the page failed: ${evaluated.exceptionDetails.text}`);
  const r = evaluated.result.value;

  const need = (ok, what) => { if (!ok) problems.push(what); };
  need(r.charset === 'UTF-8', `read as ${r.charset}, not UTF-8`);
  need(r.title.startsWith('Wobblemere preview'), `title "${r.title}"`);
  need(r.scripts === 0, `${r.scripts} script elements`);
  need(r.findingsFirst && r.findingsVisible, 'the findings are not the first thing on the page');
  need(r.missingFindings.length === 0, `the findings lack: ${r.missingFindings.join(' | ')}\n  they read: ${r.findingsText}`);
  need(r.summaryVisible && r.summaryRows >= 10, `summary table: ${r.summaryRows} rows`);
  need(r.bandRows === 6, `band table: ${r.bandRows} rows`);
  need(r.plotIsSvg, 'the plot is not an SVG element');
  need(r.plotWidth >= 900 && r.plotHeight >= 400, `the plot is drawn ${r.plotWidth}x${r.plotHeight}`);
  need(r.plotLines >= 2 && r.plotPoints > 100, `the plot has ${r.plotLines} lines of at most ${r.plotPoints} points`);
  need(r.timelineRows > 0, 'the timeline is empty');
  need(r.pageWidth <= r.viewWidth, `the page is ${r.pageWidth} px wide in a ${r.viewWidth} px window`);
  need(r.overflowingCells === 0, `${r.overflowingCells} table cells overflow`);
  need(r.overflowingBoxes.length === 0, `wider than their room: ${r.overflowingBoxes.join(', ')}`);

  // What a player sees on opening the page, then the whole page in screen-sized pieces
  // (SHOT-1.png, SHOT-2.png, ...) that a person can look at one by one.
  const first = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
  writeFileSync(shotPath, Buffer.from(first.data, 'base64'));
  const tile = 1400;
  const height = Math.min(r.pageHeight, 40 * tile);
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height, deviceScaleFactor: 1, mobile: false }, sessionId);
  const pieces = Math.ceil(height / tile);
  for (let i = 0; i < pieces; ++i) {
    const clip = { x: 0, y: i * tile, width: 1280, height: Math.min(tile, height - i * tile), scale: 1 };
    const shot = await send('Page.captureScreenshot', { format: 'png', clip }, sessionId);
    writeFileSync(shotPath.replace(/\.png$/, '') + `-${i + 1}.png`, Buffer.from(shot.data, 'base64'));
  }

  // Anything the page raised late.
  await send('Runtime.evaluate', { expression: '0' }, sessionId);

  console.log(`report-check: ${pagePath}: findings, a summary of ${r.summaryRows} rows, a ${r.plotWidth}x${r.plotHeight} plot, ` +
              `${r.timelineRows} timeline rows, ${r.settingsRows} settings; page ${r.pageWidth}x${r.pageHeight}; screenshots ${shotPath} and ${pieces} pieces`);
  if (problems.length) {
    for (const p of problems) console.error(`report-check: FAILED: ${p}`);
    finish(1);
  }
  finish(0);
}

main().catch((e) => {
  console.error(`report-check: FAILED: ${e.message}`);
  finish(1);
});
