// node window_large_bench.mjs UVAKTEXT WINDOW_BASELINE — see window_large.sh.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sleep, startAutomated, waitFor } from '../tests/support/window_harness.mjs';
import { removeFolderNow } from '../tests/support/folders.mjs';
import { runToEnd, stop } from '../tests/support/processes.mjs';
import {
  DIALOG_TITLE,
  readyEditor,
  answerLarge,
  baselinePage,
  benchDisplay,
  line,
  loadAverage,
  logPieces,
  now,
  oursOnce,
  phase,
  sizeReached,
  stderrOf,
  theirsOnce,
  writeLog,
} from './window_support.mjs';

const [uvaktext, baseline] = process.argv.slice(2).map((a) => path.resolve(a));
const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const display = await benchDisplay();
// The files here reach a gibibyte: they go whatever way this process ends.
process.on('exit', () => removeFolderNow(display.root));

const IDLE_MS = 15000;
const POSITION = `return document.querySelector('.statusbar .pos')?.textContent ?? null;`;

// What a program that only writes the saved bytes durably needs: `prefix` then the opened file, copied
// in 4 MiB pieces, then fsync.
function durableWrite(target, prefix, source) {
  const out = fs.openSync(target, 'w');
  const input = fs.openSync(source, 'r');
  const buffer = Buffer.allocUnsafe(4 * MiB);
  try {
    fs.writeSync(out, prefix);
    for (let n; (n = fs.readSync(input, buffer, 0, buffer.length, null)) > 0;) fs.writeSync(out, buffer, 0, n);
    fs.fsyncSync(out);
  } finally {
    fs.closeSync(input);
    fs.closeSync(out);
  }
}

// Whether two files hold the same bytes, read piece by piece.
function sameBytes(a, b) {
  if (fs.statSync(a).size !== fs.statSync(b).size) return false;
  const [fa, fb] = [fs.openSync(a, 'r'), fs.openSync(b, 'r')];
  const [ba, bb] = [Buffer.allocUnsafe(4 * MiB), Buffer.allocUnsafe(4 * MiB)];
  try {
    for (;;) {
      const n = fs.readSync(fa, ba, 0, ba.length, null);
      const m = fs.readSync(fb, bb, 0, n, null);
      if (n !== m || !ba.subarray(0, n).equals(bb.subarray(0, m))) return false;
      if (n === 0) return true;
    }
  } finally {
    fs.closeSync(fa);
    fs.closeSync(fb);
  }
}

// The resident memory of a process and all its descendants (the web and network processes), summed,
// sampled every 100 ms: `peak` since the last `restart`, `now()` for a fresh sample.
function watchMemory(pid) {
  const tree = () => {
    const children = new Map();
    for (const name of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      let stat;
      try {
        stat = fs.readFileSync(`/proc/${name}/stat`, 'latin1');
      } catch {
        continue;
      }
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    }
    const all = [pid];
    for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
    return all;
  };
  // Each process's share by name too, kept at the peak, to tell which process holds the memory.
  const resident = () => {
    const parts = {};
    let bytes = 0;
    for (const p of tree()) {
      try {
        const status = fs.readFileSync(`/proc/${p}/status`, 'latin1');
        const own = Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0) * 1024;
        const name = /^Name:\s+(.*)$/m.exec(status)?.[1] ?? '?';
        parts[name] = (parts[name] ?? 0) + own;
        bytes += own;
      } catch {}
    }
    return { bytes, parts };
  };
  const memory = { peak: 0, parts: {} };
  memory.now = () => {
    const { bytes, parts } = resident();
    memory.last = parts;
    if (bytes > memory.peak) [memory.peak, memory.parts] = [bytes, parts];
    return bytes;
  };
  memory.restart = () => {
    memory.peak = 0;
    return memory.now();
  };
  memory.split = (parts = memory.parts) =>
    Object.entries(parts)
      .map(([name, bytes]) => `${name} ${(bytes / MiB).toFixed(0)} MiB`)
      .join(', ');
  const timer = setInterval(memory.now, 100);
  memory.stop = () => clearInterval(timer);
  return memory;
}

// The status bar's progress once a second while a file opens, for telling where an open that takes too
// long stands: each new tenth seen, and when the page stops answering.
function followProgress(session, started) {
  const seen = [];
  let running = true;
  let silent = null;
  // 99 % is a step of its own: it tells an open stuck at its last slices from one stuck before them.
  const decade = (tenth) => (tenth === 99 ? 10 : Math.floor(tenth / 10));
  (async () => {
    while (running) {
      const asked = now();
      const text = await session
        .exec(`return document.querySelector('.statusbar .spacer')?.textContent ?? '';`)
        .catch(() => null);
      const at = ((asked - started) / 1000).toFixed(1);
      if (text === null || now() - asked > 5000) silent ??= at;
      else silent = null;
      const tenth = Number(/(\d+) %/.exec(text ?? '')?.[1] ?? -1);
      if (tenth >= 0 && (seen.length === 0 || decade(tenth) > decade(seen.at(-1).tenth))) seen.push({ tenth, at });
      await sleep(1000);
    }
  })();
  return {
    stop: () => {
      running = false;
    },
    story: () =>
      `progress seen: ${seen.map((s) => `${s.tenth} % at ${s.at} s`).join(', ') || 'none'}${silent ? `; the page has not answered since ${silent} s` : ''}`,
  };
}

// `size` bytes of log handed to the running editor: opened, typed into at the start, saved, closed.
async function largeLog(size) {
  const tag = size === GiB ? '1gib' : `${size / MiB}mib`;
  const home = display.newHome('gio');
  const file = path.join(home.home, 'journal.log');
  const log = writeLog(file, size);
  const name = path.basename(file);
  const { editor, driver } = await startAutomated(uvaktext, home);
  const memory = watchMemory(editor.pid);
  let title;
  try {
    let session, wid;
    ({ session, wid, title } = await readyEditor(display, driver, editor));
    await sleep(2000);
    const idle = memory.restart();
    await session.exec('window.__benchLongest(true)');
    const position = () => session.exec(POSITION);

    const started = now();
    const handoff = runToEnd(uvaktext, [file], home.env);
    await answerLarge(display, session, wid);
    const answered = now();
    const progress = followProgress(session, started);
    // The editor may refuse the file once it has read it: that ends the phase at once.
    let opening = true;
    const refused = (async () => {
      while (opening) {
        await sleep(500);
        if ((await session.exec(DIALOG_TITLE).catch(() => null)) === 'Ouverture impossible')
          throw new Error(`refused: ${await session.exec("return document.querySelector('.modal .body')?.textContent")}`);
      }
    })();
    const shown = await Promise.race([title.until('the opened file', (t) => t.startsWith(`${name} (`), 600000), refused])
      .finally(() => {
        opening = false;
        progress.stop();
      })
      .catch((error) => {
        throw new Error(`${error.message}; ${progress.story()}`);
      });
    display.xdotool('key', 'ctrl+End');
    const last = `Ligne ${log.lines}, `;
    const reached = await waitFor('the last line', async () => (await position())?.startsWith(last) && now(), 120000, 20).catch(
      async (error) => {
        throw new Error(`${error.message}; the status bar says ${JSON.stringify(await position().catch(() => null))}`);
      },
    );
    const openBlock = await session.exec('return window.__benchLongest(true)');
    const openPeak = memory.peak;
    const ended = await handoff;
    if (ended.status !== 0) throw new Error(`hand-off failed: ${ended.stderr}`);
    line(`window_open_${tag}`, (reached - started) / 1000, 's', (reached - started) / 30000, '1 (30 s)');
    console.log(
      `  (${log.lines} lines, ${log.size} bytes; question shown and answered after ${(answered - started).toFixed(0)} ms, title after ${(shown - started).toFixed(0)} ms)`,
    );
    console.log(`  (${progress.story()})`);
    line(`window_open_${tag}_longest_block`, openBlock, 'ms', openBlock / 1000, '1 (1000 ms)');
    display.shoot(path.join(os.tmpdir(), `uvak-window-${tag}.png`));

    display.xdotool('key', 'ctrl+Home');
    const home0 = now();
    await waitFor('the caret at the start', async () => (await position()) === 'Ligne 1, colonne 1', 60000, 20);
    const atStart = now() - home0;
    await session.exec('window.__benchLongest(true)');
    const typing = now();
    display.xdotool('key', 'x');
    const marked = await title.until('the modified mark', (t) => t.startsWith(`• ${name} (`), 60000);
    line(`window_key_${tag}`, marked - typing, 'ms', (marked - typing) / 100, '1 (100 ms)');
    console.log(`  (Ctrl+Home seen in the status bar after ${atStart.toFixed(0)} ms)`);

    // Left alone with the document, the window keeps turning: the page's engine looks after its memory
    // meanwhile, and a look must not show as a pause.
    await session.exec('window.__benchLongest(true)');
    await sleep(IDLE_MS);
    const idleBlock = await session.exec('return window.__benchLongest(true)');
    line(`window_idle_${tag}_longest_block`, idleBlock, 'ms', idleBlock / 1000, `1 (1000 ms, over ${IDLE_MS / 1000} s)`);

    const reference = path.join(home.home, 'attendu.log');
    const copying = now();
    durableWrite(reference, 'x', file);
    const copy = now() - copying;
    await session.exec('window.__benchLongest(true)');
    const saving = now();
    display.xdotool('key', 'ctrl+s');
    const ends = await Promise.all([
      title.until('the saved title', (t) => t.startsWith(`${name} (`), 600000),
      sizeReached(file, log.size + 1, 600000),
    ]);
    const save = Math.max(...ends) - saving;
    const saveBlock = await session.exec('return window.__benchLongest(true)');
    const savePeak = memory.peak;
    const peakSplit = memory.split();
    if (!sameBytes(file, reference)) throw new Error('the saved file is not the opened one with "x" at the start');
    fs.rmSync(reference);
    line(`window_save_${tag}`, save / 1000, 's', save / copy, '3');
    console.log(
      `  (the same bytes written and fsynced by node: ${(copy / 1000).toFixed(1)} s; longest pause ${saveBlock.toFixed(0)} ms)`,
    );
    line(`window_memory_${tag}_peak`, savePeak / MiB, 'MiB', savePeak / log.size, '3 (times the file)');
    console.log(
      `  (idle ${(idle / MiB).toFixed(0)} MiB; peak while opening ${(openPeak / MiB).toFixed(0)} MiB, until saved ${(savePeak / MiB).toFixed(0)} MiB: ${peakSplit})`,
    );

    await sleep(2000);
    const held = memory.now();
    display.xdotool('windowfocus', '--sync', wid);
    display.xdotool('key', 'ctrl+w');
    let asked = null;
    await waitFor(
      'the document closed',
      async () => {
        const dialog = await session.exec(DIALOG_TITLE);
        if (dialog) {
          asked = dialog;
          await session.exec(
            `[...document.querySelectorAll('.modal .buttons button')].find((b) => b.textContent === 'Ne pas enregistrer')?.click();`,
          );
        }
        return title.title !== null && !title.title.includes(name);
      },
      120000,
      100,
    );
    await sleep(5000);
    const after = memory.now();
    const afterSplit = memory.split(memory.last);
    await sleep(15000);
    const later = memory.now();
    // The page's engine gives a large heap back on its own schedule: what counts is what is back 20 s on.
    const share = (held - later) / (held - idle);
    console.log(`window_memory_${tag}_returned: ${(share * 100).toFixed(1)} % (ratio ${share.toFixed(2)}, goal ≥ 0.8)`);
    // When it is not back by then, how long it takes: the engine's own collection may come later.
    let back = share >= 0.8 ? 20 : null;
    for (let waited = 20; back === null && waited < 120;) {
      await sleep(1000);
      waited += 1;
      if ((held - memory.now()) / (held - idle) >= 0.8) back = waited;
    }
    console.log(
      `  (80 % of it back ${back === null ? 'not within 120 s' : back > 20 ? `${back} s after closing` : 'within 20 s'})`,
    );
    console.log(
      `  (holding the document ${(held / MiB).toFixed(0)} MiB, 5 s after closing it ${(after / MiB).toFixed(0)} MiB (${afterSplit}), 20 s after ${(later / MiB).toFixed(0)} MiB, idle before ${(idle / MiB).toFixed(0)} MiB${asked ? `; closing after the save asked « ${asked} »` : ''})`,
    );
  } finally {
    memory.stop();
    title?.stop();
    await driver.stop().catch(() => {});
    await stop(editor);
    stderrOf(editor);
    removeFolderNow(home.home);
  }
}

// 200 MiB of log: the editor's open against the baseline's on the same file, best of three fresh starts.
async function twoHundred() {
  const content = Buffer.concat([...logPieces(200 * MiB)]);
  const page = await baselinePage(display.root);
  const ours = [];
  const theirs = [];
  for (let i = 0; i < 3; i++) {
    theirs.push(await theirsOnce(display, baseline, content, page));
    ours.push(await oursOnce(display, uvaktext, content, { asks: true }));
  }
  const best = (runs, key) => Math.min(...runs.map((r) => r[key]));
  const [open, theirOpen] = [best(ours, 'open'), best(theirs, 'open')];
  line('window_open_200mib', open, 'ms', open / theirOpen, '1.5');
  console.log(
    `  (baseline: ${theirOpen.toFixed(1)} ms; text shown after ${best(ours, 'shown').toFixed(1)} ms, baseline ${best(theirs, 'shown').toFixed(1)} ms)`,
  );
  const [block, theirBlock] = [best(ours, 'openBlock'), best(theirs, 'openBlock')];
  line('window_open_200mib_longest_block', block, 'ms', block / 500, '1 (500 ms)');
  console.log(`  (baseline: ${theirBlock.toFixed(1)} ms)`);
  const [save, theirSave] = [best(ours, 'save'), best(theirs, 'save')];
  console.log(`  (saved in ${save.toFixed(1)} ms, baseline ${theirSave.toFixed(1)} ms)`);
}

// 200 MiB of log opened, then "Tout remplacer" of a word on every third line: how long until the new text
// is in, and the longest pause of the window from the click until `AFTERMATH_MS` after that.
const AFTERMATH_MS = 2000;
async function replaceAll() {
  const home = display.newHome('remplace');
  const file = path.join(home.home, 'grand.log');
  const { size } = writeLog(file, 200 * MiB);
  const { editor, driver } = await startAutomated(uvaktext, home);
  let title;
  try {
    let session, wid;
    ({ session, wid, title } = await readyEditor(display, driver, editor));
    const handoff = runToEnd(uvaktext, [file], home.env);
    await answerLarge(display, session, wid);
    await title.until('the opened file', (t) => t.startsWith('grand.log ('), 120000);
    if ((await handoff).status !== 0) throw new Error('hand-off failed');
    display.xdotool('windowfocus', '--sync', wid);
    display.xdotool('key', 'ctrl+h');
    await waitFor('the panel', () => session.exec(`return !!document.querySelector('.cm-search input[name=replace]');`), 20000);
    await session.fillSearch({ search: 'INFO', replace: 'Information' });
    await sleep(300);
    await session.exec('window.__benchLongest(true)');
    const started = now();
    const pageStart = await session.exec(
      `document.querySelector('.cm-search button[name=replaceAll]').click(); return performance.now();`,
    );
    const done = await title.until('the replaced text', (t) => t.startsWith('• grand.log ('), 600000);
    const pageDone = await session.exec('return performance.now()');
    // What the new text sets off counts as well: its recovery copy goes within a second of the change.
    await sleep(AFTERMATH_MS);
    const block = await session.exec('return window.__benchLongest(true)');
    const blockEnd = await session.exec('return window.__benchLongestAt');
    line('window_replace_all_200mib_longest_block', block, 'ms', block / 1000, '1 (1 s)');
    console.log(
      `  (${size} bytes, every "INFO" replaced in ${(done - started).toFixed(0)} ms; the longest pause, from the click to ${AFTERMATH_MS / 1000} s after the end, ended ${((blockEnd - pageStart) / 1000).toFixed(1)} s after the click, ${((blockEnd - pageDone) / 1000).toFixed(1)} s from the end)`,
    );

    // Undone in one step from the editor, back to the saved text.
    display.xdotool('key', 'Escape');
    await session.focused();
    const undoing = now();
    display.xdotool('key', 'ctrl+z');
    const undone = await title.until('the saved text again', (t) => t.startsWith('grand.log ('), 120000);
    await sleep(AFTERMATH_MS);
    const undoBlock = await session.exec('return window.__benchLongest(true)');
    line('window_replace_all_200mib_undo_longest_block', undoBlock, 'ms', undoBlock / 1000, '1 (1 s)');
    console.log(`  (undone in ${(undone - undoing).toFixed(0)} ms)`);
  } finally {
    title?.stop();
    await driver.stop().catch(() => {});
    await stop(editor);
    removeFolderNow(home.home);
  }
}

// One line of `size` bytes, minified, in an editor wrapping or not: opened, a key typed at its end, saved.
async function oneLine(size, wrap) {
  const unit = Buffer.from('{"clé":"valeur","n":[1,2,3],"vrai":true,"texte":"à côté"},');
  const content = Buffer.concat([Buffer.from('['), Buffer.alloc(size - 1 - ((size - 1) % unit.length), unit)]);
  const label = `window_line_${size / MiB}mib_${wrap ? 'wrap' : 'nowrap'}`;
  const home = display.newHome('ligne');
  fs.mkdirSync(home.userDir, { recursive: true });
  if (!wrap) fs.writeFileSync(path.join(home.userDir, 'preferences.json'), '{"wrap": false}');
  const file = path.join(home.home, 'min.json');
  fs.writeFileSync(file, content);
  const { editor, driver } = await startAutomated(uvaktext, home);
  let title;
  try {
    let session, wid;
    ({ session, wid, title } = await readyEditor(display, driver, editor));
    await sleep(300);
    await session.exec('window.__benchLongest(true)');

    const started = now();
    const handoff = runToEnd(uvaktext, [file], home.env);
    if (content.length > 50 * MiB) await answerLarge(display, session, wid);
    const shown = await title.until('the opened file', (t) => t.startsWith('min.json ('), 120000);
    const openBlock = await session.exec('return window.__benchLongest(true)');
    const ended = await handoff;
    if (ended.status !== 0) throw new Error(`hand-off failed: ${ended.stderr}`);
    line(`${label}_open`, shown - started, 'ms', (shown - started) / 5000, '1 (5 s)');
    console.log(`  (longest pause ${openBlock.toFixed(0)} ms)`);

    await sleep(300);
    display.xdotool('windowfocus', '--sync', wid);
    const typing = now();
    display.xdotool('key', 'ctrl+End', 'x');
    const marked = await title.until('the modified mark', (t) => t.startsWith('• min.json ('), 60000);
    const typeBlock = await session.exec('return window.__benchLongest(true)');
    line(`${label}_end_key`, marked - typing, 'ms', (marked - typing) / 500, '1 (500 ms)');
    console.log(`  (longest pause ${typeBlock.toFixed(0)} ms)`);

    const saving = now();
    display.xdotool('key', 'ctrl+s');
    const ends = await Promise.all([
      title.until('the saved title', (t) => t.startsWith('min.json ('), 120000),
      sizeReached(file, content.length + 1, 120000),
    ]);
    const saved = fs.readFileSync(file);
    if (!saved.subarray(0, content.length).equals(content) || saved[content.length] !== 0x78)
      throw new Error('the saved file is not the opened line with "x" at its end');
    console.log(`  (saved exactly with the key at the end in ${(Math.max(...ends) - saving).toFixed(0)} ms)`);
  } finally {
    title?.stop();
    await driver.stop().catch(() => {});
    await stop(editor);
    stderrOf(editor);
    removeFolderNow(home.home);
  }
}

try {
  console.log(`(load average at the start: ${loadAverage()})`);
  if (process.env.UVAK_BENCH_GIB !== '0') {
    await phase('window_open_1gib', () => largeLog(GiB));
  }
  await phase('window_open_200mib', twoHundred);
  await phase('window_replace_all_200mib', replaceAll);
  for (const size of [10 * MiB, 100 * MiB])
    for (const wrap of [true, false])
      await phase(`window_line_${size / MiB}mib_${wrap ? 'wrap' : 'nowrap'}`, () => oneLine(size, wrap));
  console.log(`(load average at the end: ${loadAverage()})`);
} finally {
  display.close();
}
