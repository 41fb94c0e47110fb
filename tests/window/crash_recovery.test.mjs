// Unsaved documents survive a SIGKILL of the whole editor: an untitled document, a UTF-8 file and a
// windows-1252 CRLF file, typed into with real keys, come back byte for byte at the next start, each
// marked modified; saving the windows-1252 one writes the expected bytes.
//   node crash_recovery.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { editorWindow, openSuite, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const utf8 = path.join(home.home, 'notes.md');
fs.writeFileSync(utf8, '# Notes\n\nUne ligne déjà là.\n');
const legacy = path.join(home.home, 'ancien.txt');
// "Élève à l'école" and more, in windows-1252 with CRLF.
const legacyText = "Premi\xe8re ligne : \xc9l\xe8ve \xe0 l'\xe9cole.\r\nDeuxi\xe8me ligne, \xab guillemets \xbb.\r\n";
fs.writeFileSync(legacy, Buffer.from(legacyText, 'latin1'));
const recoveryDir = path.join(home.userDir, 'recovery');

const snapshot = (session) => session.exec('return window.__uvak.snapshot();');
const windowOf = (editor) => editorWindow(xvfb, editor, 30000);

let run = await suite.start([utf8, legacy]);
await suite.close('documents given back after a crash', async () => {
  let session = await pageSession(run.driver);
  await waitFor('both files', async () => (await snapshot(session)).docs.length === 2, 30000);
  let wid = await windowOf(run.editor);
  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
  await session.focused();

  // The windows-1252 file is active (opened last): typed at its end. The keys are plain ASCII, as a
  // key the X keymap lacks reaches the window through a remapping that can come too late on a busy
  // machine; the files' own accents are what the encodings are tested on.
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '20', 'Troisieme : ou donc ?');
  xdotool('key', 'Return');
  await waitFor(
    'the keys in the windows-1252 file',
    async () => (await snapshot(session)).docs[1].text.endsWith('Troisieme : ou donc ?\n'),
    10000,
  );
  // The UTF-8 file.
  xdotool('key', 'ctrl+Page_Up');
  await waitFor('the UTF-8 file active', async () => {
    const s = await snapshot(session);
    return s.active === s.docs[0].id;
  });
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '20', 'Ajout a la fin.');
  // A new untitled document.
  xdotool('key', 'ctrl+n');
  await waitFor('the new document active', async () => {
    const s = await snapshot(session);
    return s.docs.length === 3 && s.active === s.docs[2].id;
  });
  await session.focused();
  xdotool('type', '--delay', '20', 'Brouillon jamais enregistre');
  xdotool('key', 'Return');
  xdotool('type', '--delay', '20', 'deuxieme ligne');

  const before = await waitFor(
    'the keys typed',
    async () => {
      const s = await snapshot(session);
      return s.docs.length === 3 && s.docs[2].text.endsWith('deuxieme ligne') ? s : null;
    },
    10000,
  ).catch(async (error) => {
    console.error(JSON.stringify((await snapshot(session)).docs.map((d) => [d.path, d.text])));
    throw error;
  });
  const expected = before.docs.map((d) => ({ path: d.path, text: d.text, encoding: d.encoding, eol: d.eol, lang: d.lang }));
  assert.equal(expected[1].encoding, 'windows-1252');
  assert.equal(expected[1].eol, 'crlf');

  // The page sends within a second of a pause; the kill comes once every change is in a journal.
  await waitFor(
    'the changes recorded',
    async () => (await snapshot(session)).docs.every((d) => d.recoveryUnsent === false),
    10000,
  );
  assert.equal(fs.readdirSync(recoveryDir).filter((n) => n.endsWith('.journal')).length, 3);

  run.editor.kill('SIGKILL');
  await run.editor.exited;
  await run.driver.stop().catch(() => {});

  run = await suite.start();
  session = await pageSession(run.driver);
  wid = await windowOf(run.editor);
  await waitFor(
    'the recovery dialog',
    async () => (await snapshot(session)).dialog?.title === 'Récupérer les documents non enregistrés ?',
    30000,
  );
  const rows = await session.exec(`return [...document.querySelectorAll('.modal tbody tr')].map((r) => r.textContent);`);
  assert.equal(rows.length, 3);
  const shotDialog = path.join(outDir, 'crash-recovery-dialog.png');
  xvfb.shoot(shotDialog);
  await session.exec(`[...document.querySelectorAll('.modal button')].find((b) => b.textContent === 'Récupérer').click();`);
  const after = await waitFor(
    'the three documents',
    async () => {
      const s = await snapshot(session);
      return !s.dialog && s.docs.length === 3 && s.docs.every((d) => d.modified) ? s : null;
    },
    30000,
  );
  const got = after.docs.map((d) => ({ path: d.path, text: d.text, encoding: d.encoding, eol: d.eol, lang: d.lang }));
  const byPath = (list) => [...list].sort((a, b) => String(a.path).localeCompare(String(b.path)));
  assert.deepEqual(byPath(got), byPath(expected));
  assert.ok(after.docs.some((d) => d.path === null && d.untitled > 0));
  // Nothing on disk changed.
  assert.equal(fs.readFileSync(legacy, 'latin1'), legacyText);
  assert.equal(fs.readFileSync(utf8, 'utf8'), '# Notes\n\nUne ligne déjà là.\n');
  suite.pass('the dialog appeared and "Récupérer" gave the three documents back exactly, each modified');

  // Ctrl+S on the windows-1252 document writes its text in windows-1252 with CRLF.
  const legacyDoc = after.docs.find((d) => d.path === legacy);
  await session.exec(`window.__uvak.run('tab.${legacyDoc.id}')`);
  await waitFor('the windows-1252 document active', async () => (await snapshot(session)).active === legacyDoc.id);
  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
  await session.focused();
  xdotool('key', 'ctrl+s');
  const bytes = Buffer.from(expected[1].text.replaceAll('\n', '\r\n'), 'latin1');
  await waitFor('the saved file', async () => fs.readFileSync(legacy).equals(bytes), 20000);
  assert.ok(fs.readFileSync(legacy).includes(Buffer.from('Troisieme : ou donc ?\r\n', 'latin1')));
  const shot = path.join(outDir, 'crash-recovery-window.png');
  xvfb.shoot(shot);
  suite.pass(`Ctrl+S wrote the expected windows-1252 CRLF bytes (screenshots: ${shotDialog}, ${shot})`);
});
