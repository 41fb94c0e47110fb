// French checking in a real window with the real checker of this build (Grammalecte behind it), found
// as its package installs it: the settings in a system configuration folder, the program beside the
// shell module. Text typed with real keys gets its underlines; a suggestion and "Ignorer" are chosen
// with real clicks; the tooltip is kept as a screenshot.
//   node real_checker.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSuite, pagePointer, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;
const checker = path.resolve(path.dirname(uvaktext), '../lib/uvaktext/uvaktext-checker');

const settings = path.join(home.env.XDG_CONFIG_DIRS, 'Evrane', 'uvakcorrect.json');
fs.mkdirSync(path.dirname(settings), { recursive: true });
fs.writeFileSync(
  settings,
  JSON.stringify({ uvakcorrect_version: 'Grammalecte', cli: checker, products: { uvaktext: { enabled: true } } }),
);
const file = path.join(home.home, 'lettre.txt');
fs.writeFileSync(file, 'Une fote ici.\n');

const { editor, driver } = await suite.start([file]);
await suite.close('French checking with the real checker', async () => {
  const session = await pageSession(driver);
  const snapshot = () => session.exec('return window.__uvak ? window.__uvak.snapshot() : null');
  const underlined = () => session.exec("return [...document.querySelectorAll('.cm-lintRange')].map((e) => e.textContent)");
  await waitFor('the file checked', async () => (await snapshot())?.docs.find((d) => d.path === file)?.spell === 'qc', 15000);
  await waitFor('the misspelt word underlined', async () => (await underlined()).includes('fote'), 15000);

  const wid = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0];
  xdotool('windowfocus', '--sync', wid);
  const pointer = await pagePointer(session, xdotool, wid);
  const tooltipOf = async (word) => {
    pointer.away();
    await waitFor('no tooltip', async () => !(await session.exec("return !!document.querySelector('.cm-tooltip-lint')")), 5000);
    await pointer.move('.cm-lintRange', word);
    await waitFor('the tooltip', async () => await session.exec("return !!document.querySelector('.cm-tooltip-lint')"), 5000);
    return session.exec(`const t = document.querySelector('.cm-tooltip-lint');
      return [t.querySelector('.cm-diagnosticText').textContent,
        [...t.querySelectorAll('.cm-diagnosticAction')].map((b) => b.textContent),
        t.querySelector('.cm-diagnosticSource').textContent];`);
  };

  // Typed at the end of the text, with mistakes of grammar.
  await pointer.click('.editor-host:not([hidden]) .cm-scroller');
  await session.focused();
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '15', 'Les enfant mangent des pomme.');
  await waitFor('the typed text', async () => (await snapshot()).docs[0].text.endsWith('des pomme.'), 5000);
  await waitFor(
    'the typed mistakes underlined',
    async () => {
      const words = await underlined();
      return words.includes('enfant') && words.includes('pomme');
    },
    15000,
  );
  assert.equal(await session.exec("return document.querySelector('.statusbar .sb.ac').textContent"), '✓ UvakCorrect');
  suite.pass("typed French gets the checker's underlines");

  const [message, actions, source] = await tooltipOf('fote');
  await session.painted();
  const shot = path.join(outDir, 'real-checker-tooltip.png');
  xvfb.shoot(shot);
  assert.match(message, /fote/);
  assert.equal(actions[0], 'faute');
  assert.equal(actions.at(-1), 'Ignorer');
  assert.ok(actions.length <= 6);
  assert.equal(source, 'UvakCorrect · Orthographe');
  await pointer.click('.cm-diagnosticAction', 'faute');
  await waitFor('the suggestion in the text', async () => (await snapshot()).docs[0].text.startsWith('Une faute ici.\n'), 5000);
  await waitFor('its underline gone', async () => !(await underlined()).includes('fote'), 10000);
  suite.pass(`a suggestion replaces the misspelt word (screenshot: ${shot})`);

  const grammar = await tooltipOf('enfant');
  assert.match(grammar[0], /pluriel/);
  assert.equal(grammar[2], 'UvakCorrect · Grammaire');
  await pointer.click('.cm-diagnosticAction', 'Ignorer');
  await waitFor('the ignored remark gone', async () => !(await underlined()).includes('enfant'), 5000);
  assert.ok((await underlined()).includes('pomme'));
  // A later check (it finds the new mistake) keeps the ignored one away.
  await pointer.click('.editor-host:not([hidden]) .cm-scroller');
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '15', ' Une fote.');
  await waitFor('the next check', async () => (await underlined()).includes('fote'), 15000);
  assert.ok(!(await underlined()).includes('enfant'));
  suite.pass('"Ignorer" removes the remark, and later checks keep it away');
  await session.invoke('shell.destroy').catch(() => {});
});
