// node window_bench.mjs UVAKTEXT WINDOW_BASELINE — see window.sh.
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import {
  adopt,
  Driver,
  freePort,
  makeHome,
  runToEnd,
  startEditor,
  startXvfb,
  stop,
  tempRoot,
  waitFor,
} from '../tests/window/harness.mjs';

const [uvaktext, baseline] = process.argv.slice(2).map((a) => path.resolve(a));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (name, value, unit, ratio, goal) =>
  console.log(`${name}: ${value.toFixed(1)} ${unit} (ratio ${ratio.toFixed(2)}, goal ≤ ${goal})`);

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

  // 50 MiB through the real bridge: read_text until the page holds the text, and the page thread's
  // longest pause meanwhile.
  const big = path.join(home.home, 'grand.txt');
  const text = 'Élise a écrit une ligne de texte ordinaire, avec des accents et des chiffres 0123456789.\n';
  fs.writeFileSync(big, text.repeat(Math.ceil((50 << 20) / Buffer.byteLength(text))));
  const driver = await Driver.start(inspector, home.env);
  const session = await waitFor('a WebDriver session', () => driver.newSession(), 15000, 250);
  await session.cmd('POST', '/timeouts', { script: 120000 });
  const result = await session.execAsync(
    `
    const done = arguments[1];
    const post = async (m) => JSON.parse(await window.webkit.messageHandlers.uvak.postMessage(JSON.stringify(m)));
    let last = performance.now(), longest = 0;
    const tick = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 4);
    (async () => {
      const started = performance.now();
      let reply = await post({ cmd: 'read_text', args: { path: arguments[0], force: true } });
      if (reply.chunks) {
        const parts = [];
        for (let i = 0; i < reply.chunks.count; i++) parts.push((await post({ cmd: 'bridge.pull', args: { id: reply.chunks.id, index: i } })).ok);
        reply = JSON.parse(parts.join(''));
      }
      const ms = performance.now() - started;
      await new Promise((r) => setTimeout(r, 20));
      clearInterval(tick);
      done({ ms, longest, length: reply.ok ? reply.ok.text.length : -1, err: reply.err });
    })().catch((e) => done({ error: String(e) }));`,
    big,
  );
  if (result.error || result.err) throw new Error(JSON.stringify(result));
  console.log(`window_open_50mib: ${result.ms.toFixed(1)} ms (${result.length} characters through the bridge)`);
  line('window_open_50mib_longest_block', result.longest / 1000, 's', result.longest / 200, '1 (0.2 s)');
  await driver.stop();
  await stop(editor);
} finally {
  xvfb.process.kill('SIGTERM');
  fs.rmSync(root, { recursive: true, force: true });
}
