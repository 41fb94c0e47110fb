// node window_bench.mjs UVAKTEXT WINDOW_BASELINE — see window.sh.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { freePort, waitFor } from '../tests/support/window_harness.mjs';
import { adopt, runToEnd, startProgram, stop } from '../tests/support/processes.mjs';
import { baselinePage, benchDisplay, line, median, oursOnce, theirsOnce } from './window_support.mjs';

const [uvaktext, baseline] = process.argv.slice(2).map((a) => path.resolve(a));
const display = await benchDisplay();
const { root } = display;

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

// 50 MiB in a real window, each run on a fresh start of both programs: opening until the text is shown
// and a typed key has landed in it, then Ctrl+S until the file on disk holds it; best of five, since a fresh
// start on a shared virtual machine now and then finds its memory slow to come.
async function large() {
  const content = largeContent();
  const page = await baselinePage(root);
  const shot = path.join(os.tmpdir(), 'uvak-window-50mib.png');
  const ours = [];
  const theirs = [];
  for (let i = 0; i < 5; i++) {
    theirs.push(await theirsOnce(display, baseline, content, page));
    ours.push(await oursOnce(display, uvaktext, content, { shot: i === 0 ? shot : null }));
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
    const home = display.newHome('start');
    theirs.push(await firstPaint(baseline, ['--window'], home.env));
    ours.push(await firstPaint(uvaktext, [], { ...home.env, UVAK_REPORT_FIRST_PAINT: '1' }));
  }
  line('window_first_paint', median(ours), 'ms', median(ours) / median(theirs), '1.1');
  console.log(`  (minimal WebKitGTK window: ${median(theirs).toFixed(1)} ms)`);

  // A second launch handing a file to the running editor.
  const home = display.newHome('running');
  const inspector = await freePort();
  const editor = startProgram(uvaktext, ['--automation'], { ...home.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` });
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
  display.close();
}
