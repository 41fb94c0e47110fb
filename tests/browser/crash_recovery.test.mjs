// Unsaved documents survive the end of the backend that held them: the next start offers them back.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { browserSuite, openThroughDialog, typeInEditor } from './harness.mjs';

const { openPage } = browserSuite();

const journals = async (home) => {
  const dir = path.join(home, '.config/ca.evrane.uvaktext/recovery');
  const names = await readdir(dir).catch(() => []);
  return names.filter((n) => n.endsWith('.journal')).map((n) => path.join(dir, n));
};

describe('unsaved documents after the editor ended', () => {
  it('are offered at the next start, kept by "Plus tard", given back by "Récupérer" and forgotten when given up', async () => {
    const home = await mkdtemp(path.join(tmpdir(), 'uvak-recovery-home-'));
    try {
      let t = await openPage({ home });
      try {
        await typeInEditor(t, 'Bonjour,\nle texte à garder');
        // Within a second of the pause the journal holds the text.
        const start = Date.now();
        for (;;) {
          const files = await journals(home);
          const bytes = files.length === 1 ? await readFile(files[0], 'latin1') : '';
          if (bytes.includes('garder') || Date.now() - start > 10000) break;
          await new Promise((r) => setTimeout(r, 50));
        }
        assert.ok(Date.now() - start < 3000, `journal written after ${Date.now() - start} ms`);
      } finally {
        await t.close();
      }

      // The page of the next start finds the entry of a backend that no longer runs.
      t = await openPage({ home });
      try {
        const box = await t.dialog('Récupérer les documents non enregistrés ?');
        assert.match(await box.locator('tbody').textContent(), /Sans titre.*non enregistré.*26 caractères/);
        await box.locator('button', { hasText: 'Plus tard' }).click();
        await t.until((s) => !s.dialog, 'dialog closed');
        assert.equal((await journals(home)).length, 1);
      } finally {
        await t.close();
      }

      t = await openPage({ home });
      try {
        const box = await t.dialog('Récupérer les documents non enregistrés ?');
        await box.locator('button', { hasText: 'Récupérer' }).click();
        const s = await t.until((s) => !s.dialog && s.docs.some((d) => d.text.includes('garder')), 'restored');
        assert.equal(s.docs.length, 1);
        assert.deepEqual([s.docs[0].text, s.docs[0].path, s.docs[0].modified], ['Bonjour,\nle texte à garder', null, true]);
        // The restored document goes on in the same journal, and giving it up removes it.
        await typeInEditor(t, ' !');
        t.menu('closeTab');
        const ask = await t.dialog('Enregistrer les modifications ?');
        await ask.locator('button', { hasText: 'Ne pas enregistrer' }).click();
        await t.until((s) => !s.dialog && s.docs.length === 1 && s.docs[0].text === '', 'closed');
        const end = Date.now() + 5000;
        while ((await journals(home)).length > 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
        assert.deepEqual(await journals(home), []);
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    } finally {
      await rm(home, { recursive: true, force: true });
    }
  });
});

describe('a large file after the editor ended', () => {
  it('journals only the changes, on the file as it was opened, and gives the text back exactly', async () => {
    const home = await mkdtemp(path.join(tmpdir(), 'uvak-recovery-home-'));
    try {
      const file = path.join(home, 'grand.txt');
      const line = 'Une ligne du grand fichier, avec des accents : é, à, ç.\n';
      await writeFile(file, line.repeat(Math.ceil((6 * 1024 * 1024) / line.length)));
      const size = (await stat(file)).size;
      let t = await openPage({ home });
      try {
        await openThroughDialog(t, file);
        await t.until((s) => s.docs[0]?.path === file, 'the large file', 60000);
        await typeInEditor(t, 'Ajout à la fin.');
        const deadline = Date.now() + 10000;
        let bytes = '';
        while (Date.now() < deadline) {
          const files = await journals(home);
          bytes = files.length === 1 ? await readFile(files[0], 'utf8') : '';
          if (bytes.includes('fin.')) break;
          await new Promise((r) => setTimeout(r, 50));
        }
        assert.ok(bytes.includes('fin.'), 'the changes in the journal');
        // The base is a reference to the file: the journal stays a few hundred bytes for a 6 MiB text.
        assert.ok(bytes.length < 4096, `journal of ${bytes.length} bytes for a file of ${size}`);
      } finally {
        await t.close();
      }

      t = await openPage({ home });
      try {
        const box = await t.dialog('Récupérer les documents non enregistrés ?');
        await box.locator('button', { hasText: 'Récupérer' }).click();
        const s = await t.until((s) => !s.dialog && s.docs.some((d) => d.path === file), 'restored', 60000);
        const doc = s.docs.find((d) => d.path === file);
        assert.equal(doc.modified, true);
        assert.equal(doc.text, (await readFile(file, 'utf8')) + 'Ajout à la fin.');
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    } finally {
      await rm(home, { recursive: true, force: true });
    }
  });
});
