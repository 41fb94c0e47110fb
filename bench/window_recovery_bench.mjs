// node window_recovery_bench.mjs UVAKTEXT — see window_recovery.sh.
import fs from 'node:fs';
import path from 'node:path';
import { sleep, startAutomated, waitFor } from '../tests/support/window_harness.mjs';
import { stop } from '../tests/support/processes.mjs';
import { benchDisplay, line, readyEditor } from './window_support.mjs';

const [uvaktext] = process.argv.slice(2).map((a) => path.resolve(a));
const MiB = 1024 * 1024;
const CHARS = 1000;
const display = await benchDisplay();
process.on('exit', () => fs.rmSync(display.root, { recursive: true, force: true }));

// Bytes the process had written to storage, as the kernel counts them; null where it does not say.
function writtenBy(pid) {
  const io = fs.readFileSync(`/proc/${pid}/io`, { encoding: 'utf8', flag: 'r' });
  const match = /^write_bytes: (\d+)$/m.exec(io);
  return match ? Number(match[1]) : null;
}

const journalBytes = (dir) =>
  fs.existsSync(dir)
    ? fs
        .readdirSync(dir)
        .filter((n) => n.endsWith('.journal'))
        .reduce((sum, n) => sum + fs.statSync(path.join(dir, n)).size, 0)
    : 0;

const home = display.newHome('recovery');
const file = path.join(home.home, 'grand.txt');
{
  const lines = [];
  for (let n = 0, size = 0; size < 50 * MiB - 4096; n++) {
    const l = `2026-12-14 ligne ${n} : Élise a reçu la requête n° ${n} depuis le serveur « amont »\n`;
    lines.push(l);
    size += Buffer.byteLength(l);
  }
  lines.pop();
  fs.writeFileSync(file, lines.join(''));
}
const size = fs.statSync(file).size;
const recoveryDir = path.join(home.userDir, 'recovery');

const { editor, driver } = await startAutomated(uvaktext, home, [file]);
try {
  const { session, wid, title } = await readyEditor(display, driver, editor);
  await title.until('the large file', (t) => t.startsWith('grand.txt'), 180000);
  await sleep(1000);
  display.xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
  display.xdotool('key', 'ctrl+End');
  await sleep(500);
  const length = () => session.exec('return window.__uvak.editor().state.doc.length');
  // Ten bursts of a hundred keys with a pause between them, as a person types; the page's longest pause.
  const burst = 'abcdefghij'.repeat(10);
  const typeAll = async () => {
    const start = await length();
    await session.exec('window.__benchLongest(true)');
    for (let i = 0; i < CHARS / burst.length; i++) {
      display.xdotool('type', '--delay', '25', burst);
      await sleep(600);
    }
    await waitFor('the keys in the editor', async () => (await length()) === start + CHARS, 60000);
    await sleep(2500);
    return session.exec('return window.__benchLongest(true)');
  };
  const kernelBefore = writtenBy(editor.pid);
  const journalBefore = journalBytes(recoveryDir);
  const recorded = await typeAll();
  const kernel = kernelBefore === null ? null : writtenBy(editor.pid) - kernelBefore;
  const journal = journalBytes(recoveryDir) - journalBefore;
  // The same typing with the recording off, in the same document: what the recording costs the page.
  await session.exec("window.__uvak.feature('recovery').recording.on = false");
  const unrecorded = await typeAll();
  line('recovery_journal_bytes_per_key_50mib', journal / CHARS, 'B', journal / CHARS / 4096, '1 (4 KiB)');
  if (kernel !== null) line('recovery_disk_bytes_per_key_50mib', kernel / CHARS, 'B', kernel / CHARS / 4096, '1 (4 KiB)');
  line('recovery_longest_pause_50mib', recorded, 'ms', recorded / unrecorded, '1.1 (times the same typing unrecorded)');
  console.log(
    `  (journal ${journalBytes(recoveryDir)} bytes in all for a ${size}-byte file; longest page pause while typing ${recorded.toFixed(0)} ms recorded, ${unrecorded.toFixed(0)} ms unrecorded)`,
  );
  title.stop();
} finally {
  await driver.stop().catch(() => {});
  await stop(editor);
  display.close();
}
