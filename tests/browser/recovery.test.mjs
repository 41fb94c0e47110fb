// A save cut short left a copy of its text beside the file: opening the file says where that text is.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { link, readFile, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { browserSuite, openThroughDialog, typeInEditor } from './harness.mjs';

const { withPage } = browserSuite();

describe('the copy left by a save cut short', () => {
  it('opens the file as it is on disk, names the copy in a warning and replaces nothing', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'lettre.txt');
      await writeFile(file, 'Chère Anne,\nla moitié');
      await link(file, path.join(t.files, 'lettre-lien.txt'));
      const copy = path.join(await realpath(t.files), '.lettre.txt.uvaktext-recovery');
      await writeFile(copy, 'Chère Anne,\nla moitié de la lettre et sa fin.\n');

      await openThroughDialog(t, file);
      const s = await t.until((s) => s.docs[0]?.path === file, 'the file');
      assert.equal(s.docs[0].text, 'Chère Anne,\nla moitié');
      assert.deepEqual(s.docs[0].banner, {
        kind: 'warn',
        text: `Un enregistrement de ce fichier a été interrompu : le texte complet de cet enregistrement est dans ${copy}. Le fichier est affiché tel qu'il est sur le disque. Ouvrez la copie pour la vérifier ou supprimez-la ; l'enregistrer de nouveau la remplace.`,
      });
      assert.equal(await t.page.locator('.banner.warn .text').textContent(), s.docs[0].banner.text);

      await typeInEditor(t, ' et une autre fin');

      // "Ouvrir la copie" gives its text as a new unsaved document and removes it: the save goes through
      // both names of the file.
      await t.page.locator('.banner.warn button', { hasText: 'Ouvrir la copie' }).click();
      const opened = await t.until((s) => s.docs.length === 2, 'the copy as a document');
      assert.deepEqual(
        [opened.docs[1].path, opened.docs[1].text, opened.docs[1].modified],
        [null, 'Chère Anne,\nla moitié de la lettre et sa fin.\n', true],
      );
      // The copy goes after its document shows: the removal's call has been made by then.
      await t.until((s) => s.answered.leftover_copy === s.calls.leftover_copy, 'the copy removed');
      await assert.rejects(readFile(copy));
      t.menu('tab.' + opened.docs[0].id);
      await t.until((s) => s.active === opened.docs[0].id && !s.docs[0].banner, 'the file again, without its banner');
      await t.pastRepeatWindow();
      t.menu('save');
      await t.until((s) => !s.docs[0].modified, 'saved');
      assert.equal(await readFile(path.join(t.files, 'lettre-lien.txt'), 'utf8'), 'Chère Anne,\nla moitié et une autre fin');
      assert.deepEqual(t.errors, []);
    });
  });

  it('lets a save of the file replace the copy, then remove it and the banner', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'note.txt');
      await writeFile(file, 'une moi');
      await link(file, path.join(t.files, 'note-lien.txt'));
      const copy = path.join(await realpath(t.files), '.note.txt.uvaktext-recovery');
      await writeFile(copy, 'une moitié entière\n');
      await openThroughDialog(t, file);
      await t.until((s) => s.docs[0]?.banner?.kind === 'warn', 'the banner of the copy');
      await typeInEditor(t, 'tié');
      await t.pastRepeatWindow();
      t.menu('save');
      await t.until((s) => !s.docs[0].modified && !s.docs[0].banner, 'saved, without its banner');
      assert.equal(await readFile(path.join(t.files, 'note-lien.txt'), 'utf8'), 'une moitié');
      await assert.rejects(readFile(copy));
      assert.deepEqual(t.errors, []);
    });
  });

  it('removes without asking a copy whose bytes the file already holds, and after asking one chosen for removal', async () => {
    await withPage(async (t) => {
      const done = path.join(t.files, 'fini.txt');
      await writeFile(done, 'le texte entier\n');
      const doneCopy = path.join(await realpath(t.files), '.fini.txt.uvaktext-recovery');
      await writeFile(doneCopy, 'le texte entier\n');
      await openThroughDialog(t, done);
      let s = await t.until((s) => s.docs[0]?.path === done, 'the first file');
      assert.equal(s.docs[0].banner, null);
      await assert.rejects(readFile(doneCopy));

      const half = path.join(t.files, 'moitie.txt');
      await writeFile(half, 'la moi');
      const halfCopy = path.join(await realpath(t.files), '.moitie.txt.uvaktext-recovery');
      await writeFile(halfCopy, 'la moitié entière');
      await openThroughDialog(t, half);
      s = await t.until((s) => s.docs.some((d) => d.path === half && d.banner), 'the second file');
      await t.page.locator('.banner.warn button', { hasText: 'Supprimer la copie' }).click();
      const sure = await t.dialog('Supprimer la copie de secours ?');
      await sure.locator('button', { hasText: 'Supprimer la copie' }).click();
      await t.until((s) => !s.dialog && !s.docs.find((d) => d.path === half).banner, 'banner gone');
      await assert.rejects(readFile(halfCopy));
      assert.equal(await readFile(half, 'utf8'), 'la moi');
      assert.deepEqual(t.errors, []);
    });
  });

  it('shows no such warning when there is no copy', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'net.txt');
      await writeFile(file, 'propre\n');
      await writeFile(path.join(t.files, '.autre.txt.uvaktext-recovery'), 'la copie d’un autre fichier');
      await openThroughDialog(t, file);
      const s = await t.until((s) => s.docs[0]?.path === file, 'the file');
      assert.equal(s.docs[0].banner, null);
    });
  });
});
