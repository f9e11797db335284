// Opens a report page in headless Chromium, as a player's browser would, and checks what a player
// sees: the findings, the summary table, the plot and the timeline are there and laid out, the page
// asked for nothing beyond itself and raised no error. Writes a screenshot of the whole page.
//
// Drives Chromium with puppeteer-core (package.json; scripts/test.sh installs it with npm ci).
//
// usage: node report-check.mjs PAGE.html SCREENSHOT.png EXPECTED_TEXT...
//   each EXPECTED_TEXT must appear in the findings section as the browser renders it.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launch } from './browser-check.mjs';

const [pagePath, shotPath, ...expected] = process.argv.slice(2);
if (!pagePath || !shotPath) {
  console.error('usage: node report-check.mjs PAGE.html SCREENSHOT.png [EXPECTED_FINDING_TEXT...]');
  process.exit(2);
}
const pageUrl = pathToFileURL(resolve(pagePath)).href;
const problems = [];

// What the page does while it loads: errors, warnings and loads of anything but the page itself.
function watch(page) {
  page.on('pageerror', (e) => problems.push(`script error: ${e.message ?? e}`));
  page.on('console', (m) => {
    if (['error', 'warn', 'warning', 'assert'].includes(m.type())) problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('request', (r) => { if (r.url() !== pageUrl) problems.push(`the page asked for ${r.url()}`); });
  page.on('requestfailed', (r) => problems.push(`a load failed: ${r.url()} ${r.failure()?.errorText ?? ''}`));
}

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

// What a player sees on opening the page, then the whole page in screen-sized pieces
// (SHOT-1.png, SHOT-2.png, ...) that a person can look at one by one.
async function screenshots(page, pageHeight) {
  await page.screenshot({ path: shotPath });
  const tile = 1400;
  const height = Math.min(pageHeight, 40 * tile);
  await page.setViewport({ width: 1280, height, deviceScaleFactor: 1 });
  const pieces = Math.ceil(height / tile);
  for (let i = 0; i < pieces; ++i) {
    const clip = { x: 0, y: i * tile, width: 1280, height: Math.min(tile, height - i * tile) };
    await page.screenshot({ path: shotPath.replace(/\.png$/, '') + `-${i + 1}.png`, clip });
  }
  return pieces;
}

function judge(r) {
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
}

async function main() {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    watch(page);
    await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
    const response = await page.goto(pageUrl, { waitUntil: 'load', timeout: 60000 });
    if (response && !response.ok()) throw new Error(`cannot open ${pageUrl}: ${response.status()}`);
    const r = await page.evaluate(inspect, expected);
    judge(r);
    const pieces = await screenshots(page, r.pageHeight);
    // Anything the page raised late.
    await page.evaluate(() => 0);
    console.log(`report-check: ${pagePath}: findings, a summary of ${r.summaryRows} rows, a ${r.plotWidth}x${r.plotHeight} plot, ` +
                `${r.timelineRows} timeline rows, ${r.settingsRows} settings; page ${r.pageWidth}x${r.pageHeight}; screenshots ${shotPath} and ${pieces} pieces`);
  } finally {
    await browser.close().catch(() => {});
  }
  for (const p of problems) console.error(`report-check: FAILED: ${p}`);
  return problems.length ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`report-check: FAILED: ${e.message}`);
  process.exit(1);
});
