// What the window benchmarks share: a private display with its tools, a spy on a window's title, the
// baseline's page, and one open, type and save run of each program on the same file.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { makeHome, pageSession, sleep, startAutomated, startXvfb, tempRoot, waitFor } from '../tests/support/window_harness.mjs';
import { removeFolderNow } from '../tests/support/folders.mjs';
import { adopt, runToEnd, stop } from '../tests/support/processes.mjs';

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const line = (name, value, unit, ratio, goal) =>
  console.log(`${name}: ${value.toFixed(1)} ${unit} (ratio ${ratio.toFixed(2)}, ${goal ? `goal ≤ ${goal}` : 'no goal'})`);
export const now = () => Number(process.hrtime.bigint()) / 1e6;
const MiB = 1024 * 1024;

// The page thread's longest pause, from a ticker every 4 ms, as the baseline's page measures its own:
// `window.__benchLongest(restart)`, and when it ended, `__benchLongestAt`.
const ticker = (name, schedule) => `{
  let last = performance.now(), longest = 0;
  window.${name}At = 0;
  const tick = () => { const at = performance.now(); if (at - last > longest) { longest = at - last; window.${name}At = at; } last = at; };
  ${schedule}
  window.${name} = (restart) => {
    const seen = Math.max(longest, performance.now() - last);
    if (restart) { longest = 0; last = performance.now(); }
    return seen;
  };
}`;
export const TICKER = ticker('__benchLongest', 'setInterval(tick, 4);');
// The same from one drawn frame to the next, what a user sees of a pause: `__benchLongestFrame`.
export const FRAMES = ticker(
  '__benchLongestFrame',
  'const frame = () => { tick(); requestAnimationFrame(frame); }; requestAnimationFrame(frame);',
);

export const loadAverage = () =>
  os
    .loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');

// A phase that fails says so on its figure's line and lets the others run.
// UVAK_BENCH_ONLY=text runs only the phases whose name holds that text.
export async function phase(name, body) {
  if (process.env.UVAK_BENCH_ONLY && !name.includes(process.env.UVAK_BENCH_ONLY)) return;
  try {
    await body();
  } catch (error) {
    console.log(`${name}: failed (${String(error.message).split('\n')[0]})`);
    console.error(`${name}:`, error);
  }
}

export const stderrOf = (editor) => {
  const text = editor.stderrText.trim();
  if (text) console.log(`  (uvaktext's standard error: ${text.slice(0, 2000).replaceAll('\n', ' | ')})`);
};

// The log's lines, each different, with the accents and French quotes of ordinary text.
const who = ['Élise', 'Benoît', 'Gaëlle', 'Jérôme', 'Françoise', 'Noël'];
const levels = ['INFO', 'INFO', 'INFO', 'AVERT', 'ERREUR'];
const servers = ['amont', 'aval', 'réplique', 'sauvegarde'];
export function logLine(n) {
  const s = n % 86400;
  const time = [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60].map((v) => String(v).padStart(2, '0')).join(':');
  return `2026-12-14 ${time} ${levels[n % 5]} ${who[n % 6]} a reçu la requête n° ${n} depuis le serveur « ${servers[n % 4]} »\n`;
}

// Exactly `size` bytes of log in pieces of about 4 MiB, padded to the size by a line of dots before the
// `last` line, if any.
export function* logPieces(size, last = '') {
  const end = size - Buffer.byteLength(last);
  let written = 0;
  let n = 0;
  for (;;) {
    const rows = [];
    let bytes = 0;
    while (bytes < 4 * MiB) {
      const row = logLine(n);
      const length = Buffer.byteLength(row);
      if (written + bytes + length > end) break;
      rows.push(row);
      bytes += length;
      n++;
    }
    if (rows.length === 0) {
      const rest = end - written;
      if (rest > 0) yield Buffer.from(`${'.'.repeat(rest - 1)}\n`);
      if (last) yield Buffer.from(last);
      return;
    }
    written += bytes;
    yield Buffer.from(rows.join(''));
  }
}

// Writes the log to `file`; answers its size and its number of lines as the editor counts them.
export function writeLog(file, size, last = '') {
  const fd = fs.openSync(file, 'w');
  let newlines = 0;
  try {
    for (const piece of logPieces(size, last)) {
      for (let at = piece.indexOf(10); at >= 0; at = piece.indexOf(10, at + 1)) newlines++;
      fs.writeSync(fd, piece);
    }
  } finally {
    fs.closeSync(fd);
  }
  return { size: fs.statSync(file).size, lines: newlines + 1 };
}

// When the file reaches `size` bytes; a save that renames a complete file gets there at once.
export async function sizeReached(file, size, timeout = 180000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (fs.statSync(file, { throwIfNoEntry: false })?.size === size) return now();
    await sleep(5);
  }
  throw new Error(`timed out waiting for ${file} to hold ${size} bytes`);
}

// The saved file must be the opened one with the typed "x" somewhere in it.
export function checkSaved(file, before, who) {
  const after = fs.readFileSync(file);
  let at = 0;
  while (at < before.length && after[at] === before[at]) at++;
  if (after.length !== before.length + 1 || after[at] !== 0x78 || !after.subarray(at + 1).equals(before.subarray(at)))
    throw new Error(`${who}: the saved file is not the opened one with the typed key (first difference at ${at})`);
}

// A private X server and a temporary folder, and what runs against them.
export async function benchDisplay() {
  const root = tempRoot();
  const xvfb = await startXvfb();
  let homes = 0;

  const { xdotool } = xvfb;

  const windowOf = (pid) =>
    waitFor('the window', async () => xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n')[0] || null, 20000);

  // A window's title as it changes, from an X property spy rather than polling: `until` resolves with the
  // time the first title passing `test` was seen.
  function watchTitle(wid) {
    const spy = adopt(
      spawn('xprop', ['-id', wid, '-spy', '_NET_WM_NAME'], {
        env: { ...process.env, DISPLAY: xvfb.display, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' },
        stdio: ['ignore', 'pipe', 'ignore'],
      }),
    );
    const watch = { title: null, waiters: [] };
    let pending = '';
    spy.stdout.setEncoding('utf8');
    spy.stdout.on('data', (data) => {
      const seen = now();
      pending += data;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const text of lines) {
        const match = /= "(.*)"$/.exec(text);
        if (!match) continue;
        watch.title = match[1];
        watch.waiters = watch.waiters.filter((w) => !w.test(watch.title) || (w.resolve(seen), false));
      }
    });
    watch.until = (what, test, timeout = 180000) =>
      new Promise((resolve, reject) => {
        if (watch.title !== null && test(watch.title)) return resolve(now());
        const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what} (title: ${watch.title})`)), timeout);
        watch.waiters.push({ test, resolve: (at) => (clearTimeout(timer), resolve(at)) });
      });
    watch.stop = () => spy.kill('SIGTERM');
    return watch;
  }

  const newHome = (name) => makeHome(root, `${name}${homes++}`, xvfb.display);
  const shoot = (file) => xvfb.shoot(file);
  const close = () => {
    xvfb.process.kill('SIGTERM');
    removeFolderNow(root);
  };
  return { root, xvfb, xdotool, windowOf, watchTitle, newHome, shoot, close };
}

// The baseline's page, with plain CodeMirror bundled from the editor's own modules by the bundler vite brings.
export async function baselinePage(root) {
  const ui = path.resolve(import.meta.dirname, '../editor/ui');
  const source = path.join(import.meta.dirname, 'window_baseline_page');
  const dir = path.join(root, 'baseline-page');
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(path.join(source, 'index.html'), path.join(dir, 'index.html'));
  const { build } = await import(pathToFileURL(createRequire(path.join(ui, 'package.json')).resolve('rolldown')).href);
  await build({
    input: path.join(source, 'main.js'),
    cwd: ui,
    resolve: { modules: [path.join(ui, 'node_modules')] },
    platform: 'browser',
    logLevel: 'warn',
    output: { file: path.join(dir, 'main.js'), format: 'iife', minify: true },
  });
  return dir;
}

// The title of the page's modal dialog, or null when none is shown; read from the page, never from a
// snapshot, which would carry every document's text.
export const DIALOG_TITLE = `return document.querySelector('.modal #modal-title')?.textContent ?? null;`;

// Answers the page's "Fichier volumineux" question with Enter, as its primary button has the focus.
export async function answerLarge(display, session, wid, timeout = 60000) {
  await waitFor('the large file question', async () => (await session.exec(DIALOG_TITLE)) === 'Fichier volumineux', timeout, 20);
  display.xdotool('windowfocus', '--sync', wid);
  display.xdotool('key', 'Return');
}

// From `open`, which starts the opening, until the text is shown and a typed "x" has landed in it; then
// Ctrl+S until the title says saved and the file holds the key. `states` tell the window's title at each
// step; `longest(step)` answers the page's longest pause since the last call.
export async function openTypeSave(display, title, file, size, states, open, longest, wid) {
  const started = now();
  open();
  const shown = await title.until('the opened file', states.shown);
  display.xdotool('key', 'x');
  // A key sent in the instant the window takes the text can be lost before it has the focus again: it
  // is sent once more, the run then counting the wait.
  const typed = await title.until('the typed key', states.typed, 15000).catch(() => {
    display.xdotool('windowfocus', '--sync', wid);
    display.xdotool('key', 'x');
    return title.until('the typed key', states.typed);
  });
  const openBlock = await longest('open');
  const saving = now();
  display.xdotool('key', 'ctrl+s');
  const ends = await Promise.all([title.until('the saved title', states.saved), sizeReached(file, size)]);
  const saveBlock = await longest('save');
  return { shown: shown - started, open: typed - started, openBlock, save: Math.max(...ends) - saving, saveBlock };
}

// The editor's page ready, its window watched and focused, the page's pause ticker running.
export async function readyEditor(display, driver, editor) {
  const session = await pageSession(driver);
  await waitFor('the editor', () => session.exec('return window.__uvak?.snapshot().ready'), 20000);
  const wid = await display.windowOf(editor.pid);
  const title = display.watchTitle(wid);
  await title.until('the first title', (t) => t.length > 0, 10000);
  display.xdotool('windowfocus', '--sync', wid);
  await session.exec(TICKER);
  return { session, wid, title };
}

// The editor already running with its page ready, as the baseline is, then the file handed to it by a
// second launch, the way a user opens it from a file manager; a file above what the editor opens without
// asking gets its question answered.
export async function oursOnce(display, uvaktext, content, { shot = null, asks = false } = {}) {
  const home = display.newHome('grand');
  const file = path.join(home.home, 'grand.txt');
  fs.writeFileSync(file, content);
  const { editor, driver } = await startAutomated(uvaktext, home);
  let title;
  try {
    let session, wid;
    ({ session, wid, title } = await readyEditor(display, driver, editor));
    await sleep(300);
    await session.exec('window.__benchLongest(true)');
    let handoff;
    let answered = Promise.resolve();
    const run = await openTypeSave(
      display,
      title,
      file,
      content.length + 1,
      {
        shown: (t) => t.startsWith('grand.txt'),
        typed: (t) => t.startsWith('• grand.txt'),
        saved: (t) => t.startsWith('grand.txt'),
      },
      () => {
        handoff = runToEnd(uvaktext, [file], home.env);
        if (asks) answered = answerLarge(display, session, wid);
        answered.catch(() => {});
      },
      () => session.exec('return window.__benchLongest(true)'),
      wid,
    );
    await answered;
    const ended = await handoff;
    if (ended.status !== 0) throw new Error(`hand-off failed: ${ended.stderr}`);
    checkSaved(file, content, 'uvaktext');
    if (shot) display.shoot(shot);
    return run;
  } finally {
    title?.stop();
    await driver.stop().catch(() => {});
    await stop(editor);
    removeFolderNow(home.home);
  }
}

// The baseline started with its page ready, then told to open the file on its standard input.
export async function theirsOnce(display, baseline, content, page) {
  const home = display.newHome('base');
  const file = path.join(home.home, 'grand.txt');
  fs.writeFileSync(file, content);
  const child = adopt(
    spawn(baseline, ['--large', page, file], { env: home.env, cwd: home.home, stdio: ['pipe', 'ignore', 'pipe'] }),
  );
  const exited = once(child, 'exit');
  child.stdin.on('error', () => {});
  let reports = '';
  child.stderr.on('data', (d) => (reports += d));
  const report = (name) =>
    waitFor(`the baseline's ${name}`, () => Number(new RegExp(`^${name} ([0-9.]+)$`, 'm').exec(reports)?.[1]), 20000, 20);
  let title;
  try {
    const wid = await display.windowOf(child.pid);
    title = display.watchTitle(wid);
    await title.until('the baseline page', (t) => t === 'prêt', 20000);
    display.xdotool('windowfocus', '--sync', wid);
    await sleep(300);
    const run = await openTypeSave(
      display,
      title,
      file,
      content.length + 1,
      { shown: (t) => t === 'ouvert', typed: (t) => t === 'modifié', saved: (t) => t === 'enregistré' },
      () => child.stdin.write('open\n'),
      (step) => report(`longest-${step}`),
      wid,
    );
    checkSaved(file, content, 'window_baseline');
    return run;
  } catch (error) {
    const ended = child.exitCode ?? child.signalCode;
    throw ended === null ? error : new Error(`${error.message}; window_baseline ended (${ended}): ${reports.trim()}`);
  } finally {
    title?.stop();
    child.kill('SIGKILL');
    await exited;
    removeFolderNow(home.home);
  }
}
