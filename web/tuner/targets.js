// The figures table's own parts: a Target box on every row, where the player writes what they want
// for that figure ("every 3:00", "every 2 to 4 min", "at most 8%", "3 an hour") or leaves it empty;
// each "Set by" key as a link to its control in the form; and "What changed", which names the keys
// changed and marks only the figures that moved beyond their precision.
//
// The page has no reading of its own for a target: each one goes to the simulator's parser (the
// module's wm_target, the one the command line's targets file is read by), and the judgement
// "outside" is the simulator's too (wm_figures_held with the targets typed). The rows are kept across
// the updates that come with every change, so a box being typed in keeps its focus and its text.
//
// The page's scripts share one scope, so this file's names all say they are the figures table's;
// tuner.js and proposal.js reach it through TunerFigures at the end.
'use strict';

const figuresState = {
  typed: new Map(),     // row name -> the text in its box, as typed (trimmed)
  problems: new Map(),  // row name -> why its text is not a target
  tuner: null,          // the page's hooks (tuner.js), once it has its module
  shownRows: [],        // the rows last shown, in table order: { name, label }
};

// An element with its properties and children: the figures table's and the proposal's.
function el(tag, props = {}, ...children) {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}

// The targets that read, for wm_figures_held and the search: {name: text}.
function figureTargets() {
  const out = {};
  for (const [name, text] of figuresState.typed) if (text && !figuresState.problems.has(name)) out[name] = text;
  return out;
}

function figureTargetProblems() {
  const { shownRows, problems } = figuresState;
  return shownRows.filter((r) => problems.has(r.name)).map((r) => ({ ...r, problem: problems.get(r.name) }));
}

// A box's text read by the simulator: the problem shown beside it, or none.
function readTarget(name, text) {
  text = text.trim();
  figuresState.typed.set(name, text);
  figuresState.problems.delete(name);
  if (!text) return true;
  const answer = JSON.parse(figuresState.tuner.call('wm_target', [name, text]));
  if (!answer.ok) figuresState.problems.set(name, answer.problem);
  return answer.ok;
}

function showTargetProblem(row) {
  const box = row.querySelector('input.target');
  const note = row.querySelector('.target-note');
  const name = row.dataset.name;
  const problem = figuresState.problems.get(name);
  box.setAttribute('aria-invalid', problem ? 'true' : 'false');
  note.classList.toggle('problem', !!problem);
  if (problem) note.textContent = `Not a target: ${problem}`;
}

function targetCell(r) {
  const id = `target-${r.name}`;
  const box = el('input', { type: 'text', id, className: 'target', value: figuresState.typed.get(r.name) || '', spellcheck: false });
  box.setAttribute('aria-label', `Target for ${r.label}`);
  box.setAttribute('aria-describedby', `${id}-note`);
  box.dataset.name = r.name;
  const note = el('span', { id: `${id}-note`, className: 'target-note' });
  note.setAttribute('aria-live', 'polite');
  return el('td', { className: 'target-cell' }, box, note);
}

// "Set by": each key a link that brings its control into view and gives it the focus.
function setByCell(r) {
  const td = el('td', { className: 'keys' });
  let section = '';
  (r.keys || []).forEach((text, i) => {
    const m = /^\[([^\]]+)\]\s*(.+)$/.exec(text);
    if (!m) return;
    if (i > 0) td.append(', ');
    if (m[1] !== section) td.append(`[${m[1]}] `);
    section = m[1];
    const a = el('a', { href: `#key-${m[1]}-${m[2]}`, textContent: m[2], className: 'set-by' });
    a.setAttribute('aria-label', `${text}: go to its setting`);
    a.dataset.section = m[1];
    a.dataset.key = m[2];
    td.append(a);
  });
  return td;
}

// The rows of the figures table, made once and updated in place.
function showFigureRows(table, rows) {
  let body = table.tBodies[0];
  if (!body || !table.tHead) {
    table.textContent = '';
    const head = table.createTHead().insertRow();
    for (const n of ['What', 'This file', '90% interval', 'Target', 'Set by']) head.append(el('th', { textContent: n, scope: 'col' }));
    body = table.createTBody();
  }
  figuresState.shownRows = rows.map((r) => ({ name: r.name, label: r.label }));
  for (const r of rows) {
    let row = body.querySelector(`tr[data-name="${r.name}"]`);
    if (!row) {
      row = body.insertRow();
      row.dataset.name = r.name;
      row.append(el('th', { scope: 'row', textContent: r.label }), el('td', { className: 'num' }), el('td', { className: 'num' }),
        targetCell(r), setByCell(r));
    }
    showFigureRow(row, r);
  }
}

// A row still being measured ({done, of} evenings of its situation) says so beside its figure.
function figureText(r) {
  const m = r.measuring;
  if (!m) return r.text;
  return m.done === 0 ? `measuring (0 of ${m.of} evenings)` : `${r.text} so far (${m.done} of ${m.of} evenings)`;
}

function showFigureRow(row, r) {
  row.classList.toggle('outside', !!r.outside);
  row.classList.toggle('measuring', !!r.measuring);
  row.cells[1].textContent = figureText(r);
  row.cells[2].textContent = r.interval_text || '';
  row.cells[2].title = r.range_text ? `8 evenings in 10: ${r.range_text}` : '';
  const box = row.querySelector('input.target');
  box.placeholder = r.target && r.target.of !== 'yours' ? r.target_text : 'none';
  const note = row.querySelector('.target-note');
  // The stated target is the box's placeholder; beneath it, the player's own as the simulator
  // reads it, and whether the figure misses the target it is held to.
  if (!figuresState.problems.has(r.name)) {
    const yours = r.target && r.target.of === 'yours';
    note.textContent = (yours ? `yours: ${r.target_text}` : '') + (r.outside ? `${yours ? ' ' : ''}(outside)` : '');
  }
  showTargetProblem(row);
}

// What changed against the file the player started from: the keys, then the figures, a figure
// marked only when its interval and the start's lie apart.
function showFigureChanges(table, note, answer, keys, startName) {
  table.textContent = '';
  const head = table.createTHead().insertRow();
  for (const n of ['What', startName, 'This file', 'Moved']) head.append(el('th', { textContent: n, scope: 'col' }));
  const body = table.createTBody();
  for (const k of keys) {
    const row = body.insertRow();
    row.className = 'key-change';
    row.append(el('th', { scope: 'row' }, el('code', { textContent: `[${k.section}] ${k.key}` })),
      el('td', { className: 'num', textContent: String(k.from) }), el('td', { className: 'num', textContent: String(k.to) }),
      el('td', { textContent: 'key' }));
  }
  let moved = 0;
  for (const c of answer.tuning_changes || []) {
    if (c.a_text === c.b_text && !c.beyond_precision) continue;
    const row = body.insertRow();
    row.className = c.beyond_precision ? 'beyond' : '';
    const intervals = c.a_interval_text && c.b_interval_text ? ` (90% intervals ${c.a_interval_text} and ${c.b_interval_text})` : '';
    row.append(el('th', { scope: 'row', textContent: c.label }), el('td', { className: 'num', textContent: c.a_text }),
      el('td', { className: 'num', textContent: c.b_text }),
      el('td', { textContent: (c.beyond_precision ? 'beyond its precision' : 'within its precision') + intervals }));
    if (c.beyond_precision) ++moved;
  }
  const keysText = keys.length === 0 ? 'No key changed' : `${keys.length} key${keys.length === 1 ? '' : 's'} changed`;
  note.textContent = `Against ${startName} as you opened it, over the same evenings. ${keysText}; ` +
    (moved === 0 ? 'no figure moved beyond its precision' : `${moved} figure${moved === 1 ? '' : 's'} moved beyond its precision (marked)`) +
    ': a figure moves beyond its precision when the two 90% intervals lie apart; a smaller move is within what the evenings can tell.';
}

// The keys whose values differ between two reads of the file (wm_read answers).
function keysChanged(before, after) {
  const was = new Map(before.keys.map((k) => [`${k.section}/${k.key}`, k.value]));
  return after.keys.filter((k) => was.get(`${k.section}/${k.key}`) !== k.value)
    .map((k) => ({ section: k.section, key: k.key, from: was.get(`${k.section}/${k.key}`), to: k.value }));
}

function targetTyped(e) {
  const box = e.target;
  if (!box.classList || !box.classList.contains('target')) return;
  const row = box.closest('tr');
  const ok = readTarget(box.dataset.name, box.value);
  // While typing, a problem is shown only once the text reads again or the box is left: "every 3:"
  // is on its way to a target.
  if (ok || e.type !== 'input') showTargetProblem(row);
  if (ok) figuresState.tuner.targetsChanged();
}

function setByClicked(e) {
  const a = e.target.closest && e.target.closest('a.set-by');
  if (!a) return;
  e.preventDefault();
  figuresState.tuner.focusKey(a.dataset.section, a.dataset.key);
}

function listenToFigures(table) {
  table.addEventListener('input', targetTyped);
  table.addEventListener('change', targetTyped);
  table.addEventListener('keydown', (e) => { if (e.key === 'Enter' && e.target.classList.contains('target')) targetTyped(e); });
  table.addEventListener('click', setByClicked);
}

const TunerFigures = {
  attach(hooks) { figuresState.tuner = hooks; },
  listen: listenToFigures,
  show: showFigureRows,
  showChanges: showFigureChanges,
  keysChanged,
  targets: figureTargets,
  targetsJson: () => JSON.stringify(figureTargets()),
  problemsNow: figureTargetProblems,
};
