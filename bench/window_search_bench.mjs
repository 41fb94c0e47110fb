// node window_search_bench.mjs UVAKTEXT — see window_search.sh.
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { sleep, startAutomated } from '../tests/support/window_harness.mjs';
import { removeFolderNow } from '../tests/support/folders.mjs';
import { runToEnd, stop } from '../tests/support/processes.mjs';
import {
  FRAMES,
  answerLarge,
  benchDisplay,
  line,
  loadAverage,
  median,
  now,
  phase,
  readyEditor,
  stderrOf,
  writeLog,
} from './window_support.mjs';

const [uvaktext] = process.argv.slice(2).map((a) => path.resolve(a));
const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const display = await benchDisplay();
// The files here reach a gibibyte: they go whatever way this process ends.
process.on('exit', () => removeFolderNow(display.root));

const WORD = 'FIN-QXZWV';
const LAST = `2026-12-14 23:59:59 INFO Noël clôt le journal sur ${WORD} ce soir\n`;
// Every line of the log holds it once, the last line of the gibibyte excepted.
const EVERY = 'requête';
// A search twenty times over its goal fails rather than being waited for; the window it may hold
// meanwhile is waited for, over all the gibibyte's searches, only so long.
const SEARCH_TIMEOUT = 20000;
const HELD_MS = 150000;
// What a search or a change sets off once done (a count of the matches, a recovery copy) counts too.
const AFTERMATH_MS = 1000;

const only = process.env.UVAK_BENCH_ONLY;
const chosen = (name) => !only || name.includes(only);

/** `promise`, or an error after `ms`: a page held by its work leaves a WebDriver call unanswered. */
function within(promise, ms, what) {
  promise.catch(() => {});
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${(ms / 1000).toFixed(0)} s waiting for ${what}`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/** Reads `probe` until it answers a true value, within `timeout` ms however long one reading takes. */
async function until(what, probe, timeout, every = 20) {
  const end = now() + timeout;
  for (;;) {
    const left = end - now();
    if (left <= 0) throw new Error(`timed out after ${(timeout / 1000).toFixed(0)} s waiting for ${what}`);
    const value = await within(probe(), left, what);
    if (value) return value;
    await sleep(every);
  }
}

/** `grep ARGS FILE` in the editor's locale after one read of the file, its best of three in ms; checks its count. */
function grepFloor(args, file, count) {
  const run = () => {
    const started = now();
    const done = spawnSync('grep', [...args, file], { env: { ...process.env, LC_ALL: 'C.UTF-8' }, encoding: 'utf8' });
    const ms = now() - started;
    if (Number(done.stdout.trim()) !== count)
      throw new Error(`grep ${args.join(' ')} counted ${done.stdout.trim()}, not ${count}`);
    return ms;
  };
  run();
  return Math.min(run(), run(), run());
}

// The page's clock against ours: its performance.now() plus the offset is now() here, to within half the
// shortest round trip seen.
async function pageClock(session) {
  let best = { trip: Infinity, offset: 0 };
  for (let i = 0; i < 7; i++) {
    const before = now();
    const page = await session.exec('return performance.now()');
    const after = now();
    if (after - before < best.trip) best = { trip: after - before, offset: (before + after) / 2 - page };
  }
  return best.offset;
}

// The main selection passing `matches`, with its range on the screen rather than only in the document.
const SHOWN = `
  const view = window.__uvak.editor(), main = view.state.selection.main;
  if (!matches(main)) return false;
  const [start, end] = [view.coordsAtPos(main.from), view.coordsAtPos(main.to)], box = view.scrollDOM.getBoundingClientRect();
  return !!start && !!end && start.top >= box.top && end.bottom <= box.bottom;`;

/**
 * A look at every frame from now on for the first one on which the main selection passes `matches`
 * (page code given the range) and is in view; `seen(timeout)` answers when that frame came, on our clock.
 */
async function watchSelection(session, offset, matches) {
  await session.exec(`
    window.__benchSeen = null;
    const matches = (main) => ${matches};
    const shown = () => { ${SHOWN} };
    const look = () => { if (shown()) window.__benchSeen = performance.now(); else requestAnimationFrame(look); };
    requestAnimationFrame(look);`);
  return {
    seen: async (timeout, what) => offset + (await until(what, () => session.exec('return window.__benchSeen'), timeout)),
  };
}

// The panel's check boxes, by name or by the words of their label.
const BOXES = `
  const box = (name, words) => document.querySelector('.cm-search input[name=' + name + ']') ??
    [...document.querySelectorAll('.cm-search label')].find((l) => l.textContent.toLowerCase().includes(words))?.querySelector('input');`;

/** Ticks or unticks the panel's "respecter la casse" and "expression régulière" boxes as a click would. */
const setBoxes = (session, { caseSensitive, regexp }) =>
  session.exec(
    `${BOXES}
     for (const [b, want] of [[box('case', 'casse'), arguments[0]], [box('re', 'expression'), arguments[1]]]) {
       if (!b) throw new Error('no such box in the search panel');
       if (b.checked !== want) b.click();
     }`,
    caseSensitive,
    regexp,
  );

const SEARCH_FIELD = `document.querySelector('.cm-search input[name=search]')`;

/** Ctrl+F into the open or closed panel, until its search field has the focus. */
async function focusSearch(session) {
  display.xdotool('key', 'ctrl+f');
  await until('the search field focused', () => session.exec(`return document.activeElement === ${SEARCH_FIELD};`), 10000);
}

/** An editor of our own with `file` handed to it, the large file question answered; closed by `end()`. */
async function openInEditor(file, size) {
  const home = display.newHome('recherche');
  const { editor, driver } = await startAutomated(uvaktext, home);
  let title;
  const end = async () => {
    title?.stop();
    await driver.stop().catch(() => {});
    await within(stop(editor), 20000, 'the editor to end').catch(() => editor.kill('SIGKILL'));
    stderrOf(editor);
    removeFolderNow(home.home);
  };
  try {
    let session, wid;
    ({ session, wid, title } = await readyEditor(display, driver, editor));
    await session.exec(FRAMES);
    const started = now();
    const handoff = runToEnd(uvaktext, [file], home.env);
    if (size > 50 * MiB) await answerLarge(display, session, wid);
    const name = path.basename(file);
    await title.until('the opened file', (t) => t.startsWith(`${name} (`), 300000);
    const opened = now() - started;
    const ended = await handoff;
    if (ended.status !== 0) throw new Error(`hand-off failed: ${ended.stderr}`);
    // Into the text, as a user starts: the keys sent next go to the editor.
    display.xdotool('windowfocus', '--sync', wid);
    display.xdotool('mousemove', '--window', wid, '400', '400', 'click', '1');
    await session.focused(10000);
    await sleep(1000);
    const offset = await pageClock(session);
    return { session, wid, title, offset, opened, end };
  } catch (error) {
    await end();
    throw error;
  }
}

const frameGap = (session) => session.exec('return window.__benchLongestFrame(true)');
const pause = (session) => session.exec('return window.__benchLongest(true)');
const toStart = (session, at = 0) =>
  session.exec('window.__uvak.editor().dispatch({ selection: { anchor: arguments[0] }, scrollIntoView: true });', at);

// A gibibyte of log whose last line holds WORD: found from the start of the text by typing it into the
// panel and pressing Enter, as it is, without case and as a regular expression; then F3 over a word
// every line holds.
async function gibibyte() {
  const names = ['window_search_1gib', 'window_search_1gib_nocase', 'window_search_1gib_regexp', 'window_search_1gib_f3'];
  if (!names.some(chosen)) return;
  await phase(names.find(chosen), async () => {
    const file = path.join(display.root, 'journal.log');
    const log = writeLog(file, GiB, LAST);
    const ed = await openInEditor(file, log.size);
    const { session, offset } = ed;
    try {
      const length = await session.exec('return window.__uvak.editor().state.doc.length');
      const from = length - LAST.length + LAST.indexOf(WORD);
      const to = from + WORD.length;
      const found = await session.exec('return window.__uvak.editor().state.sliceDoc(arguments[0], arguments[1])', from, to);
      if (found !== WORD) throw new Error(`the text does not hold ${WORD} where the file has it (${JSON.stringify(found)})`);
      console.log(`  (${log.lines} lines, ${log.size} bytes, opened in ${(ed.opened / 1000).toFixed(1)} s)`);

      await focusSearch(session);
      const caseByDefault = await session.exec(`${BOXES} return box('case', 'casse')?.checked ?? null;`);
      console.log(`  ("respecter la casse" is ${caseByDefault ? 'ticked' : 'not ticked'} when the panel opens)`);

      // A search that has not ended within its time-out still holds the window: the next one waits for
      // it, the searches of the gibibyte together only so long past their time-outs.
      let spare = HELD_MS;
      let held = null;
      const searchOnce = async (query, boxes) => {
        if (held) throw new Error(`not run: ${held}`);
        await toStart(session);
        await setBoxes(session, boxes);
        await focusSearch(session);
        await sleep(300);
        await frameGap(session);
        display.xdotool('type', '--delay', '20', query);
        await until('the query typed', () => session.exec(`return ${SEARCH_FIELD}.value === arguments[0];`, query), 10000);
        const watch = await watchSelection(session, offset, `main.from === ${from} && main.to === ${to}`);
        const pressed = now();
        display.xdotool('key', 'Return');
        try {
          const seen = await watch.seen(SEARCH_TIMEOUT, `${WORD} selected and in view`);
          await sleep(AFTERMATH_MS);
          return { ms: seen - pressed, frame: await frameGap(session) };
        } catch (error) {
          const waiting = now();
          const back = await within(session.exec('return 1'), Math.max(spare, 1), 'the window').then(
            () => true,
            () => false,
          );
          spare -= now() - waiting;
          const after = () => `${((now() - pressed) / 1000).toFixed(0)} s after Enter`;
          if (!back) {
            held = `the window had not answered ${after()}`;
            throw new Error(`${error.message}; ${held}`);
          }
          const seen = await watch.seen(3000, 'the match').catch(() => null);
          throw new Error(
            `${error.message}; ${seen ? `shown ${((seen - pressed) / 1000).toFixed(1)} s after Enter` : `the window answered ${after()}, the match not shown`}`,
          );
        }
      };
      const against = (name, run, floor, args, goal) => {
        line(name, run.ms, 'ms', run.ms / floor, goal);
        console.log(
          `  (grep ${args.join(' ')}: ${floor.toFixed(1)} ms; longest frame gap ${run.frame.toFixed(0)} ms, from the query's first key to ${AFTERMATH_MS / 1000} s after the match)`,
        );
      };

      await phase('window_search_1gib', async () => {
        const run = await searchOnce(WORD, { caseSensitive: true, regexp: false });
        const floor = grepFloor(['-F', '-c', WORD], file, 1);
        line('window_search_1gib', run.ms, 'ms', run.ms / 1000, '1 (1 s)');
        against('window_search_1gib_grep', run, floor, ['-F', '-c', WORD], '10');
        line('window_search_1gib_longest_frame', run.frame, 'ms', run.frame / 100, '1 (100 ms)');
      });
      await phase('window_search_1gib_nocase', async () => {
        const run = await searchOnce(WORD, { caseSensitive: false, regexp: false });
        against('window_search_1gib_nocase', run, grepFloor(['-i', '-c', WORD], file, 1), ['-i', '-c', WORD], '5');
      });
      await phase('window_search_1gib_regexp', async () => {
        const pattern = 'FIN-[A-Z]+';
        const run = await searchOnce(pattern, { caseSensitive: true, regexp: true });
        against('window_search_1gib_regexp', run, grepFloor(['-E', '-c', pattern], file, 1), ['-E', '-c', pattern], '5');
      });

      await phase('window_search_1gib_f3', async () => {
        if (held) await within(session.exec('return 1'), 30000, 'the window to answer again');
        await setBoxes(session, { caseSensitive: true, regexp: false });
        await session.exec(`const f = ${SEARCH_FIELD}; f.value = arguments[0]; f.dispatchEvent(new Event('change'));`, EVERY);
        // From the middle of the text, each press the next line's match.
        await toStart(session, Math.floor(length / 2));
        await sleep(500);
        await frameGap(session);
        const presses = [];
        for (let i = 0; i < 15; i++) {
          const before = await session.exec('return window.__uvak.editor().state.selection.main.from');
          const watch = await watchSelection(session, offset, `main.from > ${before} && main.to - main.from === ${EVERY.length}`);
          const pressed = now();
          display.xdotool('key', 'F3');
          presses.push((await watch.seen(SEARCH_TIMEOUT, 'the next match selected')) - pressed);
          await sleep(100);
        }
        const frame = await frameGap(session);
        const typical = median(presses);
        line('window_search_1gib_f3', typical, 'ms', typical / 50, '1 (50 ms, median of 15)');
        console.log(`  (slowest ${Math.max(...presses).toFixed(1)} ms; longest frame gap ${frame.toFixed(0)} ms)`);
      });
    } finally {
      await ed.end();
      removeFolderNow(file);
    }
  });
}

// 200 MiB of log, "tout remplacer" of a word every line holds by a longer one, then Ctrl+Z: each until
// the window's title tells the change, the longest frame gap from the click to after the undo.
async function replaceAll() {
  const file = path.join(display.root, 'remplace.log');
  const log = writeLog(file, 200 * MiB);
  const ed = await openInEditor(file, log.size);
  const { session, title } = ed;
  try {
    const count = Number(spawnSync('grep', ['-F', '-c', EVERY, file], { encoding: 'utf8' }).stdout.trim());
    const length = () => session.exec('return window.__uvak.editor().state.doc.length');
    const before = await length();
    display.xdotool('key', 'ctrl+h');
    await until(
      'the replace field',
      () => session.exec(`return !!document.querySelector('.cm-search input[name=replace]');`),
      20000,
    );
    await session.fillSearch({ search: EVERY, replace: 'question', caseSensitive: true });
    await sleep(500);
    await frameGap(session);
    await pause(session);
    // An action, until the title tells it is done and the text has the length it should; then its
    // time, and the longest frame gap and ticker pause to some time after it.
    const measured = async (act, what, titled, expected) => {
      const started = now();
      await act();
      const done = await title.until(what, titled, 60000);
      const got = await within(length(), 60000, `the length of ${what}`);
      if (got !== expected) throw new Error(`after ${what} the text is ${got} long, not ${expected}`);
      await sleep(AFTERMATH_MS);
      return { time: done - started, frame: await frameGap(session), pause: await pause(session) };
    };
    const replacing = await measured(
      () => session.exec(`document.querySelector('.cm-search button[name=replaceAll]').click();`),
      'the replaced text',
      (t) => t.startsWith('• remplace.log ('),
      before + count,
    );
    display.xdotool('key', 'Escape');
    await session.focused(20000);
    const undoing = await measured(
      () => display.xdotool('key', 'ctrl+z'),
      'the saved text again',
      (t) => t.startsWith('remplace.log ('),
      before,
    );
    const [replaceFrame, undoFrame, replacePause, undoPause] = [replacing.frame, undoing.frame, replacing.pause, undoing.pause];

    line('window_search_replace_all_200mib', replacing.time / 1000, 's', replacing.time / 3000, '1 (3 s)');
    console.log(`  (${count} matches in ${log.size} bytes)`);
    line('window_search_replace_all_200mib_undo', undoing.time, 'ms', undoing.time / 1000, '1 (1 s)');
    const frame = Math.max(replaceFrame, undoFrame);
    line('window_search_replace_all_200mib_longest_frame', frame, 'ms', frame / 100, '1 (100 ms)');
    console.log(
      `  (replacing ${replaceFrame.toFixed(0)} ms, undoing ${undoFrame.toFixed(0)} ms, each to ${AFTERMATH_MS / 1000} s after; the 4 ms ticker's longest pause ${replacePause.toFixed(0)} and ${undoPause.toFixed(0)} ms)`,
    );
  } finally {
    await ed.end();
    removeFolderNow(file);
  }
}

// 50 MiB of log, 40 keys typed at the start of the text, with the panel open on a word of every line
// and with it closed, in turns: the longest frame gap of each, the median of three.
async function typing() {
  const file = path.join(display.root, 'saisie.log');
  const log = writeLog(file, 50 * MiB);
  const ed = await openInEditor(file, log.size);
  const { session } = ed;
  const KEYS = 'abcdefghij'.repeat(4);
  try {
    const panelOpen = () => session.exec(`return !!document.querySelector('.cm-search');`);
    const query = () => session.fillSearch({ search: EVERY, replace: '', caseSensitive: true });
    await focusSearch(session);
    await query();
    await toStart(session);
    const runs = { open: [], closed: [], openPause: [], closedPause: [] };
    for (let round = 0; round < 3; round++) {
      for (const open of [false, true]) {
        if (open !== (await panelOpen())) {
          if (open) await focusSearch(session).then(query);
          else display.xdotool('key', 'Escape');
          await until(`the panel ${open ? 'open' : 'closed'}`, async () => (await panelOpen()) === open, 10000);
        }
        await session.exec('window.__uvak.editor().focus();');
        await session.focused(10000);
        const before = await session.exec('return window.__uvak.editor().state.doc.length');
        await sleep(500);
        await frameGap(session);
        await pause(session);
        display.xdotool('type', '--delay', '40', KEYS);
        await until(
          'the typed keys',
          async () => (await session.exec('return window.__uvak.editor().state.doc.length')) === before + KEYS.length,
          20000,
        );
        await sleep(AFTERMATH_MS);
        runs[open ? 'open' : 'closed'].push(await frameGap(session));
        runs[open ? 'openPause' : 'closedPause'].push(await pause(session));
      }
    }
    await session.exec(`window.__uvak.editor().dispatch({ scrollIntoView: true });`);
    await session.painted();
    display.shoot(path.join(os.tmpdir(), 'uvak-window-search.png'));
    const [open, closed] = [median(runs.open), median(runs.closed)];
    line('window_search_typing_50mib_longest_frame', open, 'ms', open / closed, '1.1');
    const ms = (xs) => xs.map((x) => x.toFixed(0)).join(', ');
    console.log(
      `  (panel closed: ${closed.toFixed(1)} ms; rounds open ${ms(runs.open)}, closed ${ms(runs.closed)}; the 4 ms ticker's longest pause open ${ms(runs.openPause)}, closed ${ms(runs.closedPause)} ms)`,
    );
  } finally {
    await ed.end();
    removeFolderNow(file);
  }
}

try {
  console.log(`(load average at the start: ${loadAverage()})`);
  if (process.env.UVAK_BENCH_GIB !== '0') await gibibyte();
  await phase('window_search_replace_all_200mib', replaceAll);
  await phase('window_search_typing_50mib', typing);
  console.log(`(load average at the end: ${loadAverage()})`);
} finally {
  display.close();
}
