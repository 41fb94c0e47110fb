// Search in a log of some 40 MiB in a real window, driven with real keys and clicks: the word of the last
// line found and shown; a slow search stopped with Escape, leaving the selection and the text as they
// were; "tout remplacer" of a word every line holds, undone in one step.
//   node search.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { editorWindow, openSuite, pagePointer, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const MiB = 1024 * 1024;
const LAST = 'FIN-QXZWV';
const OLD = 'worker';
const NEW = 'ouvrier';
// Every line holds a run of a's and b's over which this expression backtracks at length before failing:
// a search for it lasts some fifteen seconds here, and finds nothing before the last line's "ccZ", so a
// search that goes on after Escape moves the selection there. Longer runs make the expression engine
// fall off a cliff and the search last minutes.
const SLOW = '(a|b)*(a|b)*c{2,}Z';
const RUN = 28;

// The same lines on every run, each ending with its line break; only the last one holds `LAST`.
function logLines(size) {
  let seed = 20240517;
  const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8;
  const pad = (n, width) => String(n).padStart(width, '0');
  const lines = [];
  for (let i = 1, bytes = 0; bytes < size; i++) {
    let run = '';
    for (let k = 0; k < RUN; k++) run += random() & 1 ? 'a' : 'b';
    const time = `${pad(((i / 3600) | 0) % 24, 2)}:${pad(((i / 60) | 0) % 60, 2)}:${pad(i % 60, 2)}.${pad(random() % 1000, 3)}`;
    const line = `2024-05-17 ${time} INFO  ${OLD}-${pad(random() % 32, 2)} seq=${pad(i, 7)} trace=${run} durée=${random() % 900} ms état=ok\n`;
    lines.push(line);
    bytes += Buffer.byteLength(line);
  }
  lines[lines.length - 1] = lines[lines.length - 1].replace('état=ok', `état=arrêt ${LAST} code=ccZ`);
  return lines;
}

const lines = logLines(40 * MiB);
const text = lines.join('');
const replaced = text.replaceAll(OLD, NEW);
assert.equal(text.indexOf(LAST), text.lastIndexOf(LAST));
const startOf = (number) => lines.slice(0, number - 1).reduce((sum, l) => sum + l.length, 0);
const lastLine = lines.length;
assert.ok(text.search(/c{2}/i) > startOf(lastLine));

// A digest of the UTF-16 units, computed the same way in the page: the text never crosses WebDriver.
const digest = `let h = 2166136261; for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619); return [t.length, h >>> 0];`;
const digestOf = new Function('t', digest);

const file = path.join(home.home, 'journal.log');
fs.writeFileSync(file, text);

const { editor, driver } = await suite.start([file]);
await suite.close('search in a real window', async () => {
  const session = await pageSession(driver);
  const wid = await editorWindow(xvfb, editor);
  const title = `journal.log (${home.home}) — UvakText`;
  await waitFor('the log', async () => xdotool('getwindowname', wid) === title, 120000, 250);
  await waitFor(
    'its text in the editor',
    async () => (await session.exec('return window.__uvak.editor().state.doc.length;')) === text.length,
    60000,
    250,
  );
  xdotool('windowfocus', '--sync', wid);

  const { click } = await pagePointer(session, xdotool, wid);
  const intoEditor = async () => {
    await click('.cm-scroller');
    await session.focused(20000);
  };
  const focusedField = (name) =>
    waitFor(
      `the ${name} field focused`,
      () =>
        session.exec(
          `const e = document.activeElement; return document.hasFocus() && e instanceof HTMLInputElement && e.name === arguments[0];`,
          name,
        ),
      20000,
    );
  // Types into the focused field in place of what it held, and waits until the field holds it.
  const typeInto = async (name, value) => {
    await focusedField(name);
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '30', value);
    await waitFor(
      `« ${value} » in the ${name} field`,
      async () => (await session.exec('return document.activeElement.value;')) === value,
      20000,
    );
  };
  // Ctrl+F from the editor or the panel, then the search field taken by the keys.
  const searchFor = async (value) => {
    xdotool('key', 'ctrl+f');
    await typeInto('search', value);
  };
  const setRegexp = async (on) => {
    if ((await session.exec("return document.querySelector('.cm-search input[name=re]').checked;")) === on) return;
    await click('.cm-search input[name=re]');
    await waitFor(
      'the regexp box',
      async () => (await session.exec("return document.querySelector('.cm-search input[name=re]').checked;")) === on,
    );
  };
  const selection = () =>
    session.exec(`const s = window.__uvak.editor().state.selection;
      return { ranges: s.ranges.length, from: s.main.from, to: s.main.to, head: s.main.head };`);
  const position = () => session.exec("return document.querySelector('.statusbar .pos').textContent;");
  const progress = () => session.exec("const w = document.querySelector('.statusbar .work'); return w ? w.textContent : null;");
  const shown = () => session.exec(`const t = window.__uvak.editor().state.doc.toString(); ${digest}`);
  const lineText = (number) => session.exec('return window.__uvak.editor().state.doc.line(arguments[0]).text;', number);
  const unmodified = () => xdotool('getwindowname', wid) === title;

  await suite.test(`Enter finds the last line's word in ${lines.length} lines and shows it`, async () => {
    await intoEditor();
    await searchFor(LAST);
    xdotool('key', 'Return');
    const from = text.indexOf(LAST);
    const found = await waitFor(
      'the match selected',
      async () => ((await selection()).from === from ? selection() : null),
      120000,
      250,
    );
    assert.deepEqual({ ranges: found.ranges, from: found.from, to: found.to }, { ranges: 1, from, to: from + LAST.length });
    assert.ok(found.head === found.from || found.head === found.to);
    assert.equal(await position(), `Ligne ${lastLine}, colonne ${found.head - startOf(lastLine) + 1}`);
    await waitFor(
      'the match in view',
      () =>
        session.exec(
          `const v = window.__uvak.editor(); const c = v.coordsAtPos(arguments[0]); const r = v.scrollDOM.getBoundingClientRect();
           return !!c && c.top >= r.top && c.bottom <= r.bottom && c.left >= r.left && c.right <= r.right;`,
          from,
        ),
      20000,
    );
    await session.painted();
    const shot = path.join(outDir, 'search-last-line.png');
    xvfb.shoot(shot);
    console.log(`     screenshot: ${shot}`);
  });

  await suite.test('Escape stops a search still running; the selection and the text stay as they were', async () => {
    await intoEditor();
    xdotool('key', 'ctrl+alt+g');
    await typeInto('line', '10:4');
    xdotool('key', 'Return');
    const cursor = startOf(10) + 4;
    await waitFor('the cursor on line 10', async () => (await position()) === 'Ligne 10, colonne 5', 20000);
    const before = await selection();
    assert.deepEqual(before, { ranges: 1, from: cursor, to: cursor, head: cursor });
    xdotool('key', 'ctrl+f');
    await focusedField('search');
    await setRegexp(true);
    await searchFor(SLOW);
    xdotool('key', 'Return');
    await waitFor('the progress of the search', async () => /^Recherche : \d+ %/.test((await progress()) ?? ''), 30000);
    const shot = path.join(outDir, 'search-progress.png');
    xvfb.shoot(shot);
    xdotool('key', 'Escape');
    await waitFor('no progress any more', async () => (await progress()) === null, 20000);
    assert.deepEqual(await selection(), before, 'a search not stopped ends on the last line');
    assert.equal(await position(), 'Ligne 10, colonne 5');
    assert.ok(unmodified(), xdotool('getwindowname', wid));
    assert.deepEqual(await shown(), digestOf(text));

    await searchFor('seq=0000012');
    xdotool('key', 'Return');
    const from = startOf(12) + lines[11].indexOf('seq=0000012');
    await waitFor('the next search found', async () => (await selection()).from === from, 60000, 250);
    assert.match(await position(), /^Ligne 12, colonne \d+$/);
    console.log(`     screenshot of the progress: ${shot}`);
  });

  await suite.test(`"tout remplacer" replaces « ${OLD} » on every line in one step, undone in one`, async () => {
    await intoEditor();
    await searchFor(OLD);
    await setRegexp(false);
    await click('.cm-search input[name=replace]');
    await typeInto('replace', NEW);
    await click('.cm-search button[name=replaceAll]');
    await waitFor('the first line replaced', async () => (await lineText(1)).includes(NEW), 180000, 250);
    await waitFor('no progress any more', async () => (await progress()) === null, 20000);
    const at = [1, 10, lines.length >> 1, lastLine];
    const after = replaced.split('\n');
    assert.deepEqual(
      await Promise.all(at.map(lineText)),
      at.map((n) => after[n - 1]),
    );
    const left = await session.exec(
      'const d = window.__uvak.editor().state.doc; const i = d.toString().indexOf(arguments[0]); return i < 0 ? null : d.lineAt(i).number;',
      OLD,
    );
    assert.equal(left, null, `« ${OLD} » left on line ${left}`);
    assert.deepEqual(await shown(), digestOf(replaced));
    assert.ok(!unmodified(), 'the modified mark');

    await intoEditor();
    xdotool('key', 'ctrl+z');
    await waitFor('the first line back', async () => (await lineText(1)).includes(OLD), 60000, 250);
    assert.deepEqual(await shown(), digestOf(text));
    await waitFor('the title without mark', async () => unmodified(), 20000);
  });
});
