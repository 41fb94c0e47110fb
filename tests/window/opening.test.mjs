// Files that are hard to open, in a real window: a minified file of one line far wider than any layout
// can hold, typed into at both ends with wrapping off and saved exactly; then a large file whose open is
// stopped with Escape halfway, leaving no tab and no kept text behind; then every match of a search
// replaced in a document of millions of characters.
//   node opening.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { editorWindow, openSuite, pageSession, waitFor } from '../support/window_harness.mjs';
import { runToEnd } from '../support/processes.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

// About 2.4 million characters: some twenty million pixels wide in any monospace font.
const line = '{"clé":"valeur","n":[1,2,3],"vrai":true},'.repeat(60000);

fs.mkdirSync(home.userDir, { recursive: true });
fs.writeFileSync(path.join(home.userDir, 'preferences.json'), '{"wrap": false}');
const file = path.join(home.home, 'min.json');
fs.writeFileSync(file, line);

const { editor, driver } = await suite.start([file]);
await suite.close('opening in a real window', async () => {
  const session = await pageSession(driver);
  const wid = await editorWindow(xvfb, editor);
  const status = () => session.exec(`return document.querySelector('.statusbar .spacer').textContent;`);

  await suite.test(
    `one line of ${line.length} characters, wrapping off: keys land where the caret is, saved exactly`,
    async () => {
      await waitFor('the file', async () => xdotool('getwindowname', wid) === `min.json (${home.home}) — UvakText`, 60000, 250);
      const column = () => session.exec(`return document.querySelector('.statusbar .pos').textContent;`);
      const length = () => session.exec('return window.__uvak.editor().state.doc.length;');
      xdotool('windowfocus', '--sync', wid);
      xdotool('mousemove', '--window', wid, '400', '200', 'click', '1');
      xdotool('key', 'ctrl+End');
      await waitFor('the caret at the end', async () => (await column()) === `Ligne 1, colonne ${line.length + 1}`, 20000);
      xdotool('type', '--delay', '30', 'fin');
      await waitFor('three keys typed', async () => (await length()) === line.length + 3, 20000);
      assert.equal(await column(), `Ligne 1, colonne ${line.length + 4}`);
      const end = await session.exec('const d = window.__uvak.editor().state.doc; return d.sliceString(d.length - 9);');
      assert.equal(end, 'true},fin', 'the keys typed at the end are at the end');
      xdotool('key', 'ctrl+Home');
      await waitFor('the caret at the start', async () => (await column()) === 'Ligne 1, colonne 1', 20000);
      xdotool('type', '--delay', '30', 'x');
      await waitFor('a key typed at the start', async () => (await length()) === line.length + 4, 20000);
      const start = await session.exec('return window.__uvak.editor().state.doc.sliceString(0, 3);');
      assert.equal(start, 'x{"', 'the key typed at the start is at the start');
      xdotool('key', 'ctrl+s');
      const saved = Buffer.from(`x${line}fin`);
      await waitFor('the saved file', async () => fs.readFileSync(file).equals(saved), 60000, 250);
      const shot = path.join(outDir, 'long-line.png');
      xvfb.shoot(shot);
    },
  );

  await suite.test('an open stopped with Escape halfway leaves no tab and no kept text', async () => {
    const big = path.join(home.home, 'gros.log');
    fs.writeFileSync(big, 'ligne de journal, assez longue pour remplir les tranches\n'.repeat(400000));
    // The page's pulls wait here until the test lets them go, one by one: the open stands still halfway.
    await session.exec(`
      const handler = window.webkit.messageHandlers.uvak;
      const post = handler.postMessage.bind(handler);
      window.__held = [];
      window.__handles = [];
      handler.postMessage = (message) => {
        if (typeof message !== 'string' || !message.includes('"bridge.pull"')) return post(message);
        window.__handles.push(JSON.parse(message).args.handle);
        return new Promise((resolve) => window.__held.push(() => resolve(post(message))));
      };`);
    const handed = await runToEnd(uvaktext, [big], home.env);
    assert.equal(handed.status, 0, handed.stderr);
    const release = () => session.exec('const next = window.__held.shift(); if (next) next(); return !!next;');
    await waitFor('the first slices asked for', async () => (await session.exec('return window.__held.length;')) > 0, 20000);
    await release();
    await waitFor('the progress shown', async () => /^Ouverture de « gros\.log » : \d+ %Annuler$/.test(await status()), 20000);
    const shot = path.join(outDir, 'open-progress.png');
    xvfb.shoot(shot);
    xdotool('windowfocus', '--sync', wid);
    xdotool('key', 'Escape');
    await waitFor('the open stopped', async () => (await status()) === 'Ouverture de « gros.log » annulée', 20000);
    while (await release());
    await session.exec('delete window.webkit.messageHandlers.uvak.postMessage;');
    const docs = await session.exec('return window.__uvak.snapshot().docs.map((d) => d.path);');
    assert.deepEqual(docs, [file]);
    const handle = await session.exec('return window.__handles[0];');
    const again = await session.invoke('bridge.pull', { handle, index: 3 }).catch((e) => e);
    assert.deepEqual(again, { rejected: `Error: the text under the handle ${handle} was already taken` });
  });

  await suite.test('every match of a document of millions of characters replaced in one step, undone in one', async () => {
    const big = path.join(home.home, 'remplace.log');
    const before = Array.from({ length: 200000 }, (_, i) => `ligne ${i} INFO du journal, Élise`).join('\n');
    const after = before.replaceAll('INFO', 'Info');
    fs.writeFileSync(big, before);
    const handed = await runToEnd(uvaktext, [big], home.env);
    assert.equal(handed.status, 0, handed.stderr);
    await waitFor('the file', async () => xdotool('getwindowname', wid).startsWith('remplace.log ('), 60000, 250);
    // A digest of the UTF-16 units, computed the same way in the page: the text never crosses WebDriver.
    const digest = (t) => {
      let h = 2166136261;
      for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619);
      return [t.length, h >>> 0];
    };
    const shown = () => session.exec(`const t = window.__uvak.editor().state.doc.toString(); return (${digest})(t);`);
    xdotool('windowfocus', '--sync', wid);
    xdotool('key', 'ctrl+h');
    await waitFor(
      'the replace panel',
      async () => session.exec(`return !!document.querySelector('.cm-search input[name=replace]');`),
      20000,
    );
    await session.fillSearch({ search: 'INFO', replace: 'Info', caseSensitive: true });
    const replaceAll = () => session.exec(`document.querySelector('.cm-search button[name=replaceAll]').click();`);
    // Millions of characters take the window more than a few turns: Escape stops it with nothing changed.
    await replaceAll();
    xdotool('key', 'Escape');
    await waitFor('the replacement stopped', async () => (await status()) === 'Remplacement annulé', 20000);
    assert.deepEqual(await shown(), digest(before));
    await replaceAll();
    await waitFor(
      'every match replaced',
      async () => JSON.stringify(await shown()) === JSON.stringify(digest(after)),
      60000,
      250,
    );
    assert.ok(xdotool('getwindowname', wid).startsWith('• remplace.log ('));
    await session.exec('window.__uvak.editor().focus();');
    xdotool('key', 'ctrl+z');
    await waitFor(
      'the replacement undone in one step',
      async () => JSON.stringify(await shown()) === JSON.stringify(digest(before)),
      20000,
      250,
    );
    xdotool('key', 'ctrl+y');
    await waitFor('and done again', async () => JSON.stringify(await shown()) === JSON.stringify(digest(after)), 20000, 250);
    xdotool('key', 'ctrl+s');
    await waitFor('the saved file', async () => fs.readFileSync(big).equals(Buffer.from(after)), 60000, 250);
  });
});
