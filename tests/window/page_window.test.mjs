// The page in a real window: uvaktext FILE on a private Xvfb, typing with real keys, saving with the
// real Ctrl+S (the page's binding and the menu accelerator both see it), the file checked on disk, and
// a screenshot kept for people to look at.
//   node page_window.test.mjs UVAKTEXT OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSuite, pageSession, sleep, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const file = path.join(home.home, 'R&D notes', 'été.txt');
fs.mkdirSync(path.dirname(file), { recursive: true });
fs.writeFileSync(file, 'Bonjour\n');

const { editor, driver } = await suite.start([file]);
await suite.close('open, type, save with Ctrl+S', async () => {
  const session = await pageSession(driver);
  const snapshot = () => session.exec('return window.__uvak ? window.__uvak.snapshot() : null');
  /** Screenshots of the window in each look, switched by the preferences event another window sends. */
  const screenshotsInBothLooks = async (name, schemes) => {
    const shots = {};
    for (const scheme of schemes) {
      await session.exec(`window.__uvak_event('prefs', JSON.stringify({ theme: '${scheme}' }))`);
      await waitFor(
        `the ${scheme} look`,
        async () => (await session.exec("return document.documentElement.classList.contains('dark')")) === (scheme === 'dark'),
        5000,
      );
      await session.painted();
      shots[scheme] = path.join(outDir, `page-window-${name}-${scheme}.png`);
      xvfb.shoot(shots[scheme]);
    }
    return shots;
  };
  await waitFor('the file given on the command line', async () => (await snapshot())?.docs.some((d) => d.path === file), 15000);
  const wid = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0];
  assert.equal(xdotool('getwindowname', wid), `été.txt (${path.dirname(file)}) — UvakText`);
  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '400', '200', 'click', '1');
  await session.focused();
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '20', 'monde');
  await waitFor('the modified mark', async () => xdotool('getwindowname', wid).startsWith('• '), 5000);
  // The key reaches both the page's binding and the menu accelerator: the page writes once.
  const writesBefore = (await snapshot()).calls.write_text ?? 0;
  xdotool('key', 'ctrl+s');
  await waitFor('the saved file', async () => fs.readFileSync(file, 'utf8') === 'Bonjour\nmonde', 10000);
  await waitFor('the title without mark', async () => !xdotool('getwindowname', wid).startsWith('• '), 5000);
  // A second write, had the accelerator made one, can only be waited for a while.
  await sleep(500);
  assert.equal((await snapshot()).calls.write_text - writesBefore, 1);
  const shot = path.join(outDir, 'page-window.png');
  xvfb.shoot(shot);
  assert.ok(fs.statSync(shot).size > 10000);
  suite.pass(`open, type, save with Ctrl+S (screenshot: ${shot})`);

  // Another program rewrites the file: the poll raises the banner, whose "Recharger" shows the new text.
  const rewritten = Date.now();
  execFileSync('sh', ['-c', 'printf "Réécrit ailleurs\\n" > "$1"', 'sh', file]);
  await waitFor('the changed banner', async () => (await snapshot()).docs[0].banner?.kind === 'changed', 3000, 50);
  const within = Date.now() - rewritten;
  const shots = await screenshotsInBothLooks('banner', ['light', 'dark']);
  await session.exec("document.querySelector('.banner button').click()");
  await waitFor('the reloaded text', async () => (await snapshot()).docs[0].text === 'Réécrit ailleurs\n', 5000);
  assert.equal((await snapshot()).docs[0].banner, null);
  suite.pass(`another program's change: banner after ${within} ms, reloaded (screenshots: ${shots.light}, ${shots.dark})`);

  // The encoding chooser with a real click and real keys: UTF-8 with its mark, saved to disk.
  const [x, y] =
    await session.exec(`const b = [...document.querySelectorAll('.statusbar .sb')].find((e) => e.textContent === 'UTF-8');
    const r = b.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
  // The menu bar sits above the page: the page's coordinates start where the window's height ends.
  const windowHeight = Number(/Geometry: \d+x(\d+)/.exec(xdotool('getwindowgeometry', wid))[1]);
  const pageTop = windowHeight - (await session.exec('return window.innerHeight'));
  xdotool('mousemove', '--window', wid, String(x), String(y + pageTop), 'click', '1');
  await waitFor('the encoding chooser', async () => await session.exec("return !!document.querySelector('.popup')"), 5000);
  const chooserShots = await screenshotsInBothLooks('chooser', ['dark', 'light']);
  xdotool('key', 'Down', 'Down', 'Return');
  await waitFor('UTF-8 with its mark', async () => (await snapshot()).docs[0].modified, 5000);
  xdotool('key', 'ctrl+s');
  await waitFor('the saved mark', async () => fs.readFileSync(file)[0] === 0xef, 10000);
  assert.deepEqual([...fs.readFileSync(file)], [0xef, 0xbb, 0xbf, ...Buffer.from('Réécrit ailleurs\n')]);
  suite.pass(
    `encoding chosen with a click and keys, saved with its mark (screenshots: ${chooserShots.light}, ${chooserShots.dark})`,
  );
  await session.invoke('shell.destroy').catch(() => {});
});
