// Printing and the editing dialogs in a real window: the print goes to a PDF file (UVAK_PRINT_TO_PDF), read
// back with pdftotext and rendered with pdftoppm; screenshots of the search panel and the dialogs are kept.
//   node printing.test.mjs UVAKTEXT OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSuite, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, home } = suite;

const display = { env: { ...process.env, DISPLAY: xvfb.display } };
const file = path.join(home.home, 'listes', 'tabulé.txt');
fs.mkdirSync(path.dirname(file), { recursive: true });
// Each tabbed line has a ruler above it: the letter after the tabs must stand under the ruler's letter.
fs.writeFileSync(file, '12345678A\n\tA\n1234567812345678B\n\t\tB\nfin\n');
const pdf = path.join(root, 'impression.pdf');

const { editor, driver } = await suite.start([file], { UVAK_PRINT_TO_PDF: pdf });

/** The page as an image: width, height and RGB bytes of pdftoppm's PPM output. */
function renderPage(name) {
  const prefix = path.join(outDir, name);
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '1', '-singlefile', pdf, prefix]);
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '1', '-singlefile', '-png', pdf, prefix]);
  const data = fs.readFileSync(`${prefix}.ppm`);
  const [, w, h] = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(data.subarray(0, 40).toString('latin1'));
  const header = data.length - w * h * 3;
  return { width: +w, height: +h, pixels: data.subarray(header), png: `${prefix}.png` };
}

await suite.close('printing', async () => {
  const session = await pageSession(driver);
  const snapshot = () => session.exec('return window.__uvak ? window.__uvak.snapshot() : null');
  const run = (id) =>
    session.execAsync(
      'const done = arguments[1]; window.__uvak.run(arguments[0]).then(() => done(true), (e) => done(String(e)));',
      id,
    );
  const shot = (name) => {
    const target = path.join(outDir, `printing-${name}.png`);
    xvfb.shoot(target);
    return target;
  };
  await waitFor('the file', async () => (await snapshot())?.docs.some((d) => d.path === file), 15000);

  // tabs 8 columns wide, the path as header
  await run('indent.w.8');
  await run('print');
  assert.ok(fs.existsSync(pdf), 'the PDF file was written');
  const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  const lines = text.split('\n').filter((l) => l.trim() !== '');
  assert.equal(lines[0].trim(), file);
  const column = (re) => lines.find((l) => re.test(l)).search(/[AB]/);
  assert.equal(column(/^\s*12345678A/), column(/^\s+A\s*$/));
  assert.equal(column(/^\s*1234567812345678B/), column(/^\s+B\s*$/));
  suite.pass(`print of a tabbed file to PDF: header is the path, tabs are 8 columns`);

  // a dark window prints black on white
  // The look as a preferences event from another window sets it.
  const look = (theme) => session.exec(`window.__uvak_event('prefs', JSON.stringify({ theme: '${theme}' }))`);
  await look('dark');
  await waitFor('the dark look', () => session.exec("return document.documentElement.classList.contains('dark')"), 5000);
  fs.rmSync(pdf);
  await session.exec('window.__uvak.passRepeatWindow()');
  await run('print');
  const page = renderPage('printing-dark-page');
  let dark = 0;
  let white = 0;
  let coloured = 0;
  for (let i = 0; i < page.pixels.length; i += 3) {
    const [r, g, b] = page.pixels.subarray(i, i + 3);
    if (r > 245 && g > 245 && b > 245) white++;
    else if (r < 90 && g < 90 && b < 90) dark++;
    if (Math.max(r, g, b) - Math.min(r, g, b) > 40) coloured++;
  }
  const total = page.pixels.length / 3;
  assert.ok(white / total > 0.9, `mostly white: ${white}/${total}`);
  assert.ok(dark > 50, `dark text present: ${dark}`);
  assert.equal(coloured, 0, 'no coloured pixel (no editor theme)');
  suite.pass(`a dark window prints black on white (page: ${page.png})`);

  // the search panel, the three dialogs, in the dark look, then About in the light one
  const wid = execFileSync('xdotool', ['search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText'], display)
    .toString()
    .trim()
    .split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', wid], display);
  execFileSync('xdotool', ['mousemove', '--window', wid, '300', '200', 'click', '1'], display);
  await session.focused();
  execFileSync('xdotool', ['key', 'ctrl+f'], display);
  await waitFor('the search panel', () => session.exec("return !!document.querySelector('.cm-search')"), 5000);
  execFileSync('xdotool', ['type', '--delay', '30', '1234'], display);
  await waitFor(
    'the search typed',
    () => session.exec("return document.querySelector('.cm-search input[name=search]').value === '1234'"),
    5000,
  );
  await session.painted();
  const shots = [shot('search-dark')];
  execFileSync('xdotool', ['key', 'Escape'], display);
  for (const [command, title] of [
    ['stats', 'Statistiques du document'],
    ['licenses', 'Licences'],
    ['about', "À propos d'UvakText"],
  ]) {
    await session.exec('window.__uvak.passRepeatWindow()');
    run(command);
    await waitFor(title, async () => (await snapshot()).dialog?.title === title, 5000);
    await session.painted();
    shots.push(shot(`${command}-dark`));
    if (command === 'about') {
      await look('light');
      await waitFor(
        'the light look',
        async () => !(await session.exec("return document.documentElement.classList.contains('dark')")),
        5000,
      );
      await session.painted();
      shots.push(shot('about-light'));
    }
    execFileSync('xdotool', ['key', 'Escape'], display);
    await waitFor('no dialog', async () => !(await snapshot()).dialog, 5000);
  }
  suite.pass(`search panel and dialogs on screen (screenshots: ${shots.join(', ')})`);
  await session.invoke('shell.destroy').catch(() => {});
});
