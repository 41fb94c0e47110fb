// Files changed, created and removed by other programs while they are open in the page; reloading.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, rm, stat, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { browserSuite, openThroughDialog, title, typeInEditor } from './harness.mjs';

const { withPage } = browserSuite();

/** Gaining the focus runs the poll at once instead of at the next tick of its timer. */
const focus = (t) => t.server.emit('shell.focus', true);

/** Gives the window the focus `n` times, each time waiting for the poll of the files it starts to be answered. */
async function pollsAfterFocus(t, n) {
  for (let i = 0; i < n; i++) {
    const before = (await t.state()).calls.stat_files ?? 0;
    focus(t);
    await t.answered('stat_files', before);
  }
}

async function opened(t, file, text) {
  if (text !== undefined) await writeFile(file, text);
  await openThroughDialog(t, file);
  return t.until((s) => s.docs.some((d) => d.path === file && d.id === s.active), path.basename(file));
}

/** Waits for the active document's banner to be of a kind (null: none). */
async function bannerOf(t, kind) {
  focus(t);
  const s = await t.until((s) => (s.docs.find((d) => d.id === s.active)?.banner?.kind ?? null) === kind, `banner ${kind}`);
  return s.docs.find((d) => d.id === s.active).banner;
}

const cursorLine = (t) =>
  t.page.evaluate(() => {
    const state = window.__uvak.editor().state;
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    return [line.number, head - line.from];
  });

describe('external changes', () => {
  it('marks a deleted file, asks to save it on closing and recreates it', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'parti.txt');
      await opened(t, file, 'un\n');
      await rm(file);
      const banner = await bannerOf(t, 'deleted');
      assert.equal(banner.text, 'Le fichier a été supprimé ou déplacé sur le disque. Enregistrez pour le recréer.');
      await title(t, `• parti.txt (${t.files}) — UvakText`);
      t.menu('closeTab');
      const box = await t.dialog('Enregistrer les modifications ?');
      assert.match(await box.locator('.body').textContent(), /a été supprimé ou déplacé sur le disque/);
      await box.locator('button', { hasText: /^Enregistrer$/ }).click();
      await t.until((s) => !s.docs.some((d) => d.path === file), 'closed');
      assert.equal(await readFile(file, 'utf8'), 'un\n');
    });
  });

  it('shows "changed" when a missing path is created, and when only the time changes; "Ignorer" lasts until the next change', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'neuf.txt');
      await opened(t, file);
      await writeFile(file, 'créé ailleurs\n');
      const banner = await bannerOf(t, 'changed');
      assert.equal(banner.text, 'Le fichier a été modifié par un autre programme. Recharger ?');
      assert.deepEqual(await t.page.locator('.banner button').allTextContents(), ['Recharger', 'Ignorer']);
      await t.page.locator('.banner button', { hasText: 'Ignorer' }).click();
      await bannerOf(t, null);

      const touched = new Date(Date.now() + 5000);
      await utimes(file, touched, touched);
      await bannerOf(t, 'changed');
      await t.page.locator('.banner button', { hasText: 'Ignorer' }).click();
      await bannerOf(t, null);
      // Two polls later, nothing new has been raised.
      await pollsAfterFocus(t, 2);
      assert.equal((await t.state()).docs.find((d) => d.path === file).banner, null);
    });
  });

  it("reloads a modified document from the banner without a question, while the menu's reload asks", async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'texte.txt');
      await opened(t, file, 'ancien\n');
      await typeInEditor(t, 'mien');
      await t.until((s) => s.docs[0].modified, 'modified');
      await writeFile(file, 'nouveau texte\n');
      const banner = await bannerOf(t, 'changed');
      assert.equal(
        banner.text,
        'Le fichier a été modifié par un autre programme. Recharger ? (vos modifications seraient perdues)',
      );
      t.menu('reload');
      const box = await t.dialog('Recharger');
      assert.equal(
        await box.locator('.body').textContent(),
        'Abandonner vos modifications de « texte.txt » et relire le fichier sur le disque ?',
      );
      await box.locator('button', { hasText: 'Annuler' }).click();
      let s = await t.until((s) => !s.dialog, 'dialog gone');
      assert.equal(s.docs[0].text, 'ancien\nmien');

      await t.page.locator('.banner button', { hasText: 'Recharger' }).click();
      s = await t.until((s) => s.docs[0].text === 'nouveau texte\n', 'reloaded');
      assert.equal(s.dialog, null);
      assert.equal(s.docs[0].modified, false);
      assert.equal(s.docs[0].banner, null);
      assert.equal(s.status, 'Fichier rechargé');
      // The reload is an ordinary edit: undo brings the user's text back.
      t.menu('undo');
      await t.until((s) => s.docs[0].text === 'ancien\nmien', 'undone');
    });
  });

  it('keeps the cursor on its line and column, or on the last line of a shorter file', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'lignes.txt');
      const lines = (n, word) => Array.from({ length: n }, (_, i) => `${word} ${i + 1}`).join('\n') + '\n';
      await opened(t, file, lines(150, 'ligne'));
      await t.page.evaluate(() => {
        const view = window.__uvak.editor();
        view.dispatch({ selection: { anchor: view.state.doc.line(120).from + 3 } });
      });
      await writeFile(file, lines(150, 'rang'));
      t.menu('reload');
      await t.until((s) => s.docs[0].text.startsWith('rang 1\n'), 'reloaded');
      assert.deepEqual(await cursorLine(t), [120, 3]);

      // 80 lines without a final line break: the editor's last line is line 80.
      await writeFile(file, lines(80, 'r').slice(0, -1));
      await t.pastRepeatWindow();
      t.menu('reload');
      await t.until((s) => s.docs[0].text.startsWith('r 1\n'), 'reloaded shorter');
      assert.deepEqual(await cursorLine(t), [80, 3]);
    });
  });

  it('reopens with a chosen encoding and keeps it on later reloads', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'cyrillique.txt');
      // "Привет, мир" in windows-1251.
      const cp1251 = Buffer.from([0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2, 0x2c, 0x20, 0xec, 0xe8, 0xf0, 0x0a]);
      await opened(t, file, cp1251);
      t.menu('reopen.10');
      let s = await t.until((s) => s.status === 'Rouvert en Windows-1251', 'reopened');
      assert.equal(s.docs[0].text, 'Привет, мир\n');
      assert.equal(s.docs[0].encoding.toLowerCase(), 'windows-1251');
      await t.page.locator('.statusbar .sb', { hasText: 'Windows-1251' }).waitFor();

      // "Мир" alone: a later plain reload decodes with the chosen encoding again.
      await writeFile(file, Buffer.from([0xcc, 0xe8, 0xf0, 0x0a]));
      await t.pastRepeatWindow();
      t.menu('reload');
      s = await t.until((s) => s.status === 'Fichier rechargé', 'reloaded');
      assert.equal(s.docs[0].text, 'Мир\n');
      assert.equal(s.docs[0].encoding.toLowerCase(), 'windows-1251');
    });
  });

  it('says that an untitled document has no file to reopen', async () => {
    await withPage(async (t) => {
      t.menu('reopen.10');
      await t.until(
        (s) => s.status === "Le document n'est pas encore enregistré : choisissez l'encodage d'enregistrement.",
        'status',
      );
    });
  });

  it('leaves the document as it was when reloading fails', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'binaire.txt');
      await opened(t, file, 'lisible\n');
      await typeInEditor(t, '!');
      await writeFile(file, Buffer.from([0x00, 0x01, 0x02, 0xff, 0x00, 0x00, 0x7f, 0x00]));
      await bannerOf(t, 'changed');
      await t.page.locator('.banner button', { hasText: 'Recharger' }).click();
      await t.dialog('Rechargement impossible');
      const s = await t.state();
      assert.equal(s.docs[0].text, 'lisible\n!');
      assert.equal(s.docs[0].modified, true);
      assert.equal(s.docs[0].banner.kind, 'changed');
    });
  });

  it("never reports the editor's own saves as changes", async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'souvent.txt');
      await opened(t, file, 'x\n');
      for (let i = 0; i < 50; i++) {
        await t.page.evaluate(async (i) => {
          const view = window.__uvak.editor();
          view.dispatch({ changes: { from: 0, insert: String(i % 10) } });
          // Two commands in turn: neither repeats the last one, so the repeat filter lets both through.
          await window.__uvak.run(i % 2 ? 'save' : 'saveAll');
        }, i);
        if (i % 5 === 0) focus(t);
      }
      await pollsAfterFocus(t, 2);
      const s = await t.state();
      assert.equal(s.docs[0].banner, null);
      assert.equal(s.docs[0].modified, false);
      assert.equal(s.calls.write_text, 50);
      assert.equal((await stat(file)).size, 52);
    });
  });
});
