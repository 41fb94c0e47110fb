// Grammar remarks in a real window: the stand-in checker installed in the private home, a misspelt word
// underlined, its tooltip shown by the real pointer and kept as screenshots, a suggestion chosen with a
// real click.
//   node grammar.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { installChecker } from '../checker/install.mjs';
import { openSuite, pagePointer, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const file = path.join(home.home, 'remarque.txt');
fs.writeFileSync(file, 'Une fote dans une grosse phrase.\n');
await installChecker(home.home, {
  version: '3.1',
  words: {
    fote: [
      {
        category: 'Spelling',
        message: 'Mot inconnu : « fote ».',
        rule_id: 'ORTH_INCONNU',
        suggestions: ['faute', 'fête', 'forte', 'fut', 'foot', 'flotte', 'fiote'],
      },
    ],
    grosse: [{ category: 'Grammar', message: 'Accord à vérifier.', rule_id: 'ACCORD', suggestions: ['gros'] }],
  },
});

const { editor, driver } = await suite.start([file]);
await suite.close('grammar remarks in a real window', async () => {
  const session = await pageSession(driver);
  const snapshot = () => session.exec('return window.__uvak ? window.__uvak.snapshot() : null');
  await waitFor('the file checked', async () => (await snapshot())?.docs.find((d) => d.path === file)?.spell === 'qc', 15000);
  await waitFor(
    'two underlines',
    async () => (await session.exec("return document.querySelectorAll('.cm-lintRange').length")) === 2,
    10000,
  );
  assert.equal(await session.exec("return document.querySelector('.statusbar .sb.ac').textContent"), '✓ UvakCorrect');

  const wid = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0];
  xdotool('windowfocus', '--sync', wid);
  const pointer = await pagePointer(session, xdotool, wid);

  const shots = {};
  for (const scheme of ['light', 'dark']) {
    await session.exec(`window.__uvak_event('prefs', JSON.stringify({ theme: '${scheme}' }))`);
    await waitFor(
      `the ${scheme} look`,
      async () => (await session.exec("return document.documentElement.classList.contains('dark')")) === (scheme === 'dark'),
      5000,
    );
    // Away from the mark first, so that pointing at it again opens its tooltip in the new look.
    pointer.away();
    await waitFor('no tooltip', async () => !(await session.exec("return !!document.querySelector('.cm-tooltip-lint')")), 5000);
    await pointer.move('.cm-lintRange-error');
    await waitFor('the tooltip', async () => await session.exec("return !!document.querySelector('.cm-tooltip-lint')"), 5000);
    await session.painted();
    shots[scheme] = path.join(outDir, `grammar-tooltip-${scheme}.png`);
    xvfb.shoot(shots[scheme]);
  }
  const tooltip = await session.exec(`const t = document.querySelector('.cm-tooltip-lint');
    return [t.querySelector('.cm-diagnosticText').textContent,
      [...t.querySelectorAll('.cm-diagnosticAction')].map((b) => b.textContent),
      t.querySelector('.cm-diagnosticSource').textContent];`);
  assert.deepEqual(tooltip, [
    'Mot inconnu : « fote ».',
    ['faute', 'fête', 'forte', 'fut', 'foot', 'Ignorer'],
    'UvakCorrect · Orthographe',
  ]);
  suite.pass(`a remark's underline and tooltip (screenshots: ${shots.light}, ${shots.dark})`);

  await pointer.click('.cm-diagnosticAction', 'faute');
  await waitFor(
    'the suggestion in the text',
    async () => (await snapshot()).docs[0].text === 'Une faute dans une grosse phrase.\n',
    5000,
  );
  await waitFor(
    'one underline left',
    async () => (await session.exec("return document.querySelectorAll('.cm-lintRange').length")) === 1,
    10000,
  );
  suite.pass('a suggestion chosen with a real click replaces the word');
  await session.invoke('shell.destroy').catch(() => {});
});
