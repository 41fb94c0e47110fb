// A save cut short left a copy of its text beside the file: opening the file says where that text is.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { link, readFile, realpath, rm, writeFile } from 'node:fs/promises';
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
        text: `Un enregistrement de ce fichier a été interrompu : le texte complet de cet enregistrement est dans ${copy}. Le fichier est affiché tel qu'il est sur le disque. Vérifiez cette copie, puis supprimez-la pour pouvoir enregistrer de nouveau.`,
      });
      assert.equal(await t.page.locator('.banner.warn .text').textContent(), s.docs[0].banner.text);

      // Saving over the copy is refused with its name; neither file changes.
      await typeInEditor(t, ' et une autre fin');
      t.menu('save');
      const box = await t.dialog('Enregistrement impossible');
      assert.ok((await box.locator('.body').textContent()).includes(copy));
      await box.locator('button', { hasText: 'Annuler' }).click();
      await t.until((s) => !s.dialog, 'dialog closed');
      assert.equal(await readFile(file, 'utf8'), 'Chère Anne,\nla moitié');
      assert.equal(await readFile(copy, 'utf8'), 'Chère Anne,\nla moitié de la lettre et sa fin.\n');

      // Once the user has removed the copy, the save goes through both names of the file.
      await rm(copy);
      await t.pastRepeatWindow();
      t.menu('save');
      await t.until((s) => !s.docs[0].modified, 'saved');
      assert.equal(await readFile(path.join(t.files, 'lettre-lien.txt'), 'utf8'), 'Chère Anne,\nla moitié et une autre fin');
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
