// node window_bench.mjs UVAKTEXT WINDOW_BASELINE — see window.sh.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  adopt,
  freePort,
  makeHome,
  pageSession,
  runToEnd,
  sleep,
  startAutomated,
  startEditor,
  startXvfb,
  stop,
  tempRoot,
  waitFor,
} from '../tests/window/harness.mjs';

const [uvaktext, baseline] = process.argv.slice(2).map((a) => path.resolve(a));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (name, value, unit, ratio, goal) =>
  console.log(`${name}: ${value.toFixed(1)} ${unit} (ratio ${ratio.toFixed(2)}, ${goal ? `goal ≤ ${goal}` : 'no goal'})`);
const now = () => Number(process.hrtime.bigint()) / 1e6;

const root = tempRoot();
const xvfb = await startXvfb();
let homes = 0;

// Wall time from starting a program to its "first-paint" line on standard error.
async function firstPaint(program, args, env) {
  const started = process.hrtime.bigint();
  const child = adopt(spawn(program, args, { env, cwd: env.HOME, stdio: ['ignore', 'ignore', 'pipe'] }));
  let text = '';
  const painted = new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      text += d;
      if (text.includes('first-paint')) resolve(Number(process.hrtime.bigint() - started) / 1e6);
    });
    child.on('exit', () => reject(new Error(`${path.basename(program)} ended before its first frame: ${text}`)));
  });
  const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
  try {
    return await painted;
  } finally {
    clearTimeout(timer);
    child.kill('SIGKILL');
    await once(child, 'exit').catch(() => {});
  }
}

// The 50 MiB file: ordinary French lines, exactly 50 MiB, the most the editor opens without asking first.
function largeContent() {
  const size = 50 * 1024 * 1024;
  const row = 'Élise a écrit une ligne de texte ordinaire, avec des accents et des chiffres 0123456789.\n';
  const count = Math.floor(size / Buffer.byteLength(row));
  const rest = size - count * Buffer.byteLength(row);
  return Buffer.from(row.repeat(count) + (rest ? `${'.'.repeat(rest - 1)}\n` : ''));
}

// The baseline's page, with plain CodeMirror bundled from the editor's own modules by the bundler vite brings.
async function baselinePage() {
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

const xdotool = (...args) =>
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display }, stdio: ['ignore', 'pipe', 'pipe'] })
    .toString()
    .trim();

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

// When the file reaches `size` bytes; a save that renames a complete file gets there at once.
async function sizeReached(file, size, timeout = 180000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (fs.statSync(file, { throwIfNoEntry: false })?.size === size) return now();
    await sleep(5);
  }
  throw new Error(`timed out waiting for ${file} to hold ${size} bytes`);
}

// The saved file must be the opened one with the typed "x" somewhere in it.
function checkSaved(file, before, who) {
  const after = fs.readFileSync(file);
  let at = 0;
  while (at < before.length && after[at] === before[at]) at++;
  if (after.length !== before.length + 1 || after[at] !== 0x78 || !after.subarray(at + 1).equals(before.subarray(at)))
    throw new Error(`${who}: the saved file is not the opened one with the typed key (first difference at ${at})`);
}

// The page thread's longest pause, from a ticker every 4 ms, as the baseline's page measures its own.
const TICKER = `
  let last = performance.now(), longest = 0;
  setInterval(() => { const at = performance.now(); longest = Math.max(longest, at - last); last = at; }, 4);
  window.__benchLongest = (restart) => {
    const seen = Math.max(longest, performance.now() - last);
    if (restart) { longest = 0; last = performance.now(); }
    return seen;
  };`;

// From `open`, which starts the opening, until the text is shown and a typed "x" has landed in it; then
// Ctrl+S until the title says saved and the file holds the key. `states` tell the window's title at each
// step; `longest(step)` answers the page's longest pause since the last call.
async function openTypeSave(title, file, size, states, open, longest, wid) {
  const started = now();
  open();
  const shown = await title.until('the opened file', states.shown);
  xdotool('key', 'x');
  // A key sent in the instant the window takes the text can be lost before it has the focus again: it
  // is sent once more, the run then counting the wait.
  const typed = await title.until('the typed key', states.typed, 15000).catch(() => {
    xdotool('windowfocus', '--sync', wid);
    xdotool('key', 'x');
    return title.until('the typed key', states.typed);
  });
  const openBlock = await longest('open');
  const saving = now();
  xdotool('key', 'ctrl+s');
  const ends = await Promise.all([title.until('the saved title', states.saved), sizeReached(file, size)]);
  const saveBlock = await longest('save');
  return { shown: shown - started, open: typed - started, openBlock, save: Math.max(...ends) - saving, saveBlock };
}

// The editor already running with its page ready, as the baseline is, then the file handed to it by a
// second launch, the way a user opens it from a file manager.
async function oursOnce(content, shot) {
  const home = makeHome(root, `grand${homes++}`, xvfb.display);
  const file = path.join(home.home, 'grand.txt');
  fs.writeFileSync(file, content);
  const { editor, driver } = await startAutomated(uvaktext, home);
  let title;
  try {
    const session = await pageSession(driver);
    await waitFor('the editor', () => session.exec('return window.__uvak?.snapshot().ready'), 20000);
    const wid = await windowOf(editor.pid);
    title = watchTitle(wid);
    await title.until('the first title', (t) => t.length > 0, 10000);
    xdotool('windowfocus', '--sync', wid);
    await session.exec(TICKER);
    await sleep(300);
    await session.exec('window.__benchLongest(true)');
    let handoff;
    const run = await openTypeSave(
      title,
      file,
      content.length + 1,
      {
        shown: (t) => t.startsWith('grand.txt'),
        typed: (t) => t.startsWith('• grand.txt'),
        saved: (t) => t.startsWith('grand.txt'),
      },
      () => (handoff = runToEnd(uvaktext, [file], home.env)),
      () => session.exec('return window.__benchLongest(true)'),
      wid,
    );
    const ended = await handoff;
    if (ended.status !== 0) throw new Error(`hand-off failed: ${ended.stderr}`);
    checkSaved(file, content, 'uvaktext');
    if (shot) execFileSync('import', ['-window', 'root', shot], { env: { ...process.env, DISPLAY: xvfb.display } });
    return run;
  } finally {
    title?.stop();
    await driver.stop().catch(() => {});
    await stop(editor);
  }
}

// The baseline started with its page ready, then told to open the file on its standard input.
async function theirsOnce(content, page) {
  const home = makeHome(root, `base${homes++}`, xvfb.display);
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
    const wid = await windowOf(child.pid);
    title = watchTitle(wid);
    await title.until('the baseline page', (t) => t === 'prêt', 20000);
    xdotool('windowfocus', '--sync', wid);
    await sleep(300);
    const run = await openTypeSave(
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
  }
}

// 50 MiB in a real window, each run on a fresh start of both programs: opening until the text is shown
// and a typed key has landed in it, then Ctrl+S until the file on disk holds it; best of five, since a fresh
// start on a shared virtual machine now and then finds its memory slow to come.
async function large() {
  const content = largeContent();
  const page = await baselinePage();
  const shot = path.join(os.tmpdir(), 'uvak-window-50mib.png');
  const ours = [];
  const theirs = [];
  for (let i = 0; i < 5; i++) {
    theirs.push(await theirsOnce(content, page));
    ours.push(await oursOnce(content, i === 0 ? shot : null));
  }
  const best = (runs, key) => Math.min(...runs.map((r) => r[key]));
  const figure = (name, key, goal) => {
    const [a, b] = [best(ours, key), best(theirs, key)];
    line(name, a, 'ms', a / b, goal);
    console.log(`  (baseline: ${b.toFixed(1)} ms)`);
  };
  figure('window_open_50mib', 'open', '1.3');
  console.log(`  (text shown after ${best(ours, 'shown').toFixed(1)} ms, baseline ${best(theirs, 'shown').toFixed(1)} ms)`);
  figure('window_open_50mib_longest_block', 'openBlock');
  figure('window_save_50mib', 'save', '1.3');
  figure('window_save_50mib_longest_block', 'saveBlock');
  console.log(`  (screenshot of the editor holding the file: ${shot})`);
}

try {
  // Start to the page's first frame: fresh homes, so that no run hands off to another.
  const ours = [];
  const theirs = [];
  for (let i = 0; i < 5; i++) {
    const home = makeHome(root, `start${homes++}`, xvfb.display);
    theirs.push(await firstPaint(baseline, ['--window'], home.env));
    ours.push(await firstPaint(uvaktext, [], { ...home.env, UVAK_REPORT_FIRST_PAINT: '1' }));
  }
  line('window_first_paint', median(ours), 'ms', median(ours) / median(theirs), '1.3');
  console.log(`  (minimal WebKitGTK window: ${median(theirs).toFixed(1)} ms)`);

  // A second launch handing a file to the running editor.
  const home = makeHome(root, 'running', xvfb.display);
  const inspector = await freePort();
  const editor = startEditor(uvaktext, ['--automation'], { ...home.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` });
  await waitFor('the running editor', () => fs.existsSync(home.record), 20000);
  const file = path.join(home.home, 'remis.txt');
  fs.writeFileSync(file, 'bonjour\n');
  const handoffs = [];
  for (let i = 0; i < 21; i++) {
    const run = await runToEnd(uvaktext, [file], home.env);
    if (run.status !== 0) throw new Error(`hand-off failed: ${run.stderr}`);
    handoffs.push(run.ms);
  }
  const version = [];
  for (let i = 0; i < 11; i++) version.push((await runToEnd(uvaktext, ['--version'], home.env)).ms);
  line('window_handoff_median', median(handoffs), 'ms', median(handoffs) / 30, '1 (30 ms)');
  console.log(`  (uvaktext --version, no hand-off: ${median(version).toFixed(1)} ms)`);

  await stop(editor);

  await large();
} finally {
  xvfb.process.kill('SIGTERM');
  fs.rmSync(root, { recursive: true, force: true });
}
