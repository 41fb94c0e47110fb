// The page in Chromium, its bridge forwarding to a real uvaktext-headless on real files.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, stat, truncate, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { browserSuite, eventually, openThroughDialog, title, typeInEditor } from './harness.mjs';

const { withPage } = browserSuite();

/** The recent-files submenu as last set; menu updates are fire-and-forget like titles. */
async function recentLabel(t, expected) {
  await t.until(() => t.shell.submenus.get('recent')?.[0]?.label === expected, `recent ${expected}`).catch(() => {});
  assert.equal(t.shell.submenus.get('recent')[0].label, expected);
}

const writes = (t) => t.shell.calls.filter((c) => c === 'write_text').length;

describe('opening, editing and saving', () => {
  it('opens a file, marks the title while modified and saves with Ctrl+S', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'notes.md');
      await writeFile(file, '# Titre\n');
      await openThroughDialog(t, file);
      const opened = await t.until((s) => s.docs.some((d) => d.path === file), 'the file');
      // the pristine untitled tab made way for the file
      assert.equal(opened.docs.length, 1);
      assert.equal(opened.docs[0].lang, 'markdown');
      await title(t, `notes.md (${t.files}) — UvakText`);
      assert.deepEqual(
        t.shell.openRequests[0].filters.map((f) => f.name),
        ['Tous les fichiers', 'Fichiers texte'],
      );

      await typeInEditor(t, 'Bonjour');
      await t.until((s) => s.docs[0].modified, 'modified');
      await title(t, `• notes.md (${t.files}) — UvakText`);
      assert.equal(await t.page.locator('.tab.dirty').count(), 1);

      await t.page.keyboard.press('Control+S');
      await t.until((s) => !s.docs[0].modified, 'saved');
      assert.equal(await readFile(file, 'utf8'), '# Titre\nBonjour');
      await title(t, `notes.md (${t.files}) — UvakText`);
      // the status follows the recent-files update, one more round trip after the save
      await t.until((s) => s.status === `Enregistré : ${file}`, 'the saved status');
      assert.equal(await t.page.locator('.statusbar .state').textContent(), 'Enregistré');
      // the recent-files submenu follows
      await recentLabel(t, `1. notes.md — ${file}`);
      assert.deepEqual(t.errors, []);
    });
  });

  it('saves once when the accelerator and the editor binding both see Ctrl+S', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'once.txt');
      await writeFile(file, 'a');
      await openThroughDialog(t, file);
      await t.until((s) => s.docs[0]?.path === file, 'the file');
      await typeInEditor(t, 'b');
      await t.page.keyboard.press('Control+S');
      // a save that ran would have called write_text by the time the page has taken the command
      await t.menuTaken('save');
      const s = await t.until((s) => !s.docs[0].modified, 'saved');
      assert.equal(s.calls.write_text, 1);
      // after the repeat window the same command runs again
      await t.pastRepeatWindow();
      t.menu('save');
      await eventually(
        () => writes(t),
        (n) => n >= 2,
        'the second save',
      );
      assert.equal(writes(t), 2);
    });
  });

  it('starts a missing path as a new file and creates it on save', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'R&D dossier', 'été & co.txt');
      await mkdir(path.dirname(file));
      await openThroughDialog(t, file);
      const s = await t.until((s) => s.docs[0]?.path === file, 'the new file');
      assert.deepEqual(s.docs[0].banner, { kind: 'info', text: "Nouveau fichier : il sera créé à l'enregistrement." });
      assert.equal(await t.page.locator('.tab.active .name').textContent(), 'été & co.txt');
      await title(t, `été & co.txt (${path.dirname(file)}) — UvakText`);
      await typeInEditor(t, 'neuf');
      t.menu('save');
      await t.until((s) => !s.docs[0].modified && s.docs[0].banner === null, 'saved');
      assert.equal(await readFile(file, 'utf8'), 'neuf');
      // the ampersands of the path are shown literally in the recent-files menu
      await recentLabel(t, `1. été & co.txt — ${file}`);
      assert.equal(t.shell.submenus.get('recent')[0].id, `recent:${file}`);
    });
  });

  it('refuses a binary file with its dialog and opens nothing', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'image.bin');
      await writeFile(file, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0x0d, 0, 1, 2, 3, 0, 0, 0, 0]));
      await openThroughDialog(t, file);
      let box = await t.dialog('Ouverture impossible');
      assert.equal(
        await box.locator('.body').textContent(),
        "« image.bin » n'est pas un fichier texte (fichier binaire) : UvakText ne peut pas l'ouvrir.",
      );
      // while a dialog is shown, commands are ignored
      await t.menuTaken('new');
      await t.page.keyboard.press('Enter');
      let s = await t.until((s) => !s.dialog, 'dialog closed');
      assert.equal(s.docs.length, 1);
      assert.equal(s.docs[0].path, null);
      // any other failure is shown with the backend's own message
      await openThroughDialog(t, t.files);
      box = await t.dialog('Ouverture impossible');
      assert.match(await box.locator('.body').textContent(), /« .*files »/);
      await box.locator('button.primary', { hasText: 'OK' }).click();
      s = await t.until((s) => !s.dialog, 'dialog closed');
      assert.deepEqual(
        s.docs.map((d) => d.path),
        [null],
      );
    });
  });

  it('asks before opening a large file and opens it when asked to', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'big.log');
      const line = '2024-05-01 12:00:00 INFO une ligne de journal assez longue pour remplir le fichier\n';
      await writeFile(file, line.repeat(Math.ceil((50 * 1024 * 1024 + 10) / line.length)));
      await openThroughDialog(t, file);
      const box = await t.dialog('Fichier volumineux');
      assert.match(
        await box.locator('.body').textContent(),
        /^« .*big\.log » fait 50 Mo : l'ouvrir peut être lent\. Ouvrir quand même \?$/,
      );
      await box.locator('button', { hasText: 'Ouvrir quand même' }).click();
      const s = await t.until((s) => s.docs[0]?.path === file, 'the large file', 60000);
      // over 5 Mi characters: plain text and its banner
      assert.equal(s.docs[0].lang, 'plain');
      assert.deepEqual(s.docs[0].banner, { kind: 'info', text: 'Fichier volumineux : coloration syntaxique désactivée.' });
      assert.equal((await stat(file)).size, s.docs[0].text.length);
    });
  });

  it('reports mixed line endings, keeps legacy encodings and offers UTF-8 for an unmappable character', async () => {
    await withPage(async (t) => {
      const mixed = path.join(t.files, 'mixed.txt');
      await writeFile(mixed, 'un\r\ndeux\r\ntrois\nquatre\r\n');
      await openThroughDialog(t, mixed);
      let s = await t.until((s) => s.docs[0]?.path === mixed, 'mixed');
      assert.match(s.docs[0].banner.text, /^Fins de ligne mélangées : elles seront enregistrées en CRLF\.$/);

      const legacy = path.join(t.files, 'ancien.txt');
      const latin = 'Le café de la fenêtre était fermé. Où êtes-vous allés, élèves ? Ça déçoit à côté.\n'.repeat(20);
      await writeFile(legacy, Buffer.from(latin, 'latin1'));
      await openThroughDialog(t, legacy);
      s = await t.until((s) => s.docs.some((d) => d.path === legacy), 'legacy');
      const doc = s.docs.find((d) => d.path === legacy);
      assert.equal(doc.text, latin);
      assert.match(doc.encoding, /^(windows-1252|ISO-8859-1|ISO-8859-15)$/i);

      await typeInEditor(t, 'ā');
      await t.page.keyboard.press('Control+S');
      const box = await t.dialog('Encodage');
      assert.match(await box.locator('.body').textContent(), /Enregistrer en UTF-8 \(tous les caractères y existent\) \?$/);
      await box.locator('button.primary', { hasText: 'Enregistrer en UTF-8' }).click();
      s = await t.until((s) => !s.docs.find((d) => d.path === legacy).modified, 'saved in UTF-8');
      assert.equal(s.docs.find((d) => d.path === legacy).encoding, 'UTF-8');
      assert.equal(await readFile(legacy, 'utf8'), `${latin}ā`);
    });
  });

  it('offers Save As when writing fails and keeps the document until then', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'gone', 'a.txt');
      await openThroughDialog(t, file);
      await t.until((s) => s.docs[0]?.path === file, 'the new file');
      await typeInEditor(t, 'x');
      t.menu('save');
      const box = await t.dialog('Enregistrement impossible');
      assert.ok((await box.locator('.body').textContent()).length > 0);
      const elsewhere = path.join(t.files, 'b.txt');
      t.shell.saveAnswers.push(elsewhere);
      await box.locator('button.primary', { hasText: 'Enregistrer sous…' }).click();
      const s = await t.until((s) => s.docs[0].path === elsewhere && !s.docs[0].modified, 'saved elsewhere');
      assert.equal(await readFile(elsewhere, 'utf8'), 'x');
      assert.equal(t.shell.saveRequests[0].title, 'Enregistrer sous');
      assert.equal(s.docs.length, 1);
    });
  });

  it('lets a read-only file be edited and shows its banner', async (c) => {
    if (process.getuid?.() === 0) return c.skip('the superuser can write every file');
    await withPage(async (t) => {
      const file = path.join(t.files, 'ro.txt');
      await writeFile(file, 'fixe');
      await chmod(file, 0o444);
      await openThroughDialog(t, file);
      const s = await t.until((s) => s.docs[0]?.path === file, 'read-only file');
      assert.match(s.docs[0].banner.text, /^Lecture seule/);
      await typeInEditor(t, '!');
      t.menu('save');
      await t.dialog('Enregistrement impossible');
    });
  });
});

describe('save settings', () => {
  it('marks a document modified by its save encoding and line endings alone, and saves with them', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'réglages.txt');
      await writeFile(file, 'un\ndeux\n');
      await openThroughDialog(t, file);
      await t.until((s) => s.docs[0]?.path === file, 'opened');
      t.menu('selectAll');
      await t.page.locator('.statusbar span', { hasText: '8 caractères (3 lignes)' }).waitFor();
      t.menu('enc.1');
      await t.until((s) => s.docs[0].modified, 'modified by the BOM');
      assert.equal(await t.page.locator('.statusbar .state').textContent(), 'Modifié');
      await t.pastRepeatWindow();
      t.menu('enc.0');
      await t.until((s) => !s.docs[0].modified, 'back to what was read');
      t.menu('eol.crlf');
      await t.until((s) => s.docs[0].modified && s.docs[0].eol === 'crlf', 'modified by the line endings');
      t.menu('indent.w.2');
      await t.page.locator('.statusbar .sb', { hasText: 'Espaces : 2' }).waitFor();
      await t.pastRepeatWindow();
      t.menu('enc.1');
      await t.pastRepeatWindow();
      t.menu('save');
      await t.until((s) => !s.docs[0].modified, 'saved');
      assert.deepEqual([...(await readFile(file))], [0xef, 0xbb, 0xbf, ...Buffer.from('un\r\ndeux\r\n')]);
    });
  });
});

describe('choosers', () => {
  const popup = (t) => t.page.locator('.popup');
  const items = (t) => popup(t).locator('[role="menuitemradio"] .label').allTextContents();

  it("shows a legacy file's encoding and line endings and changes them from the status bar", async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'ancien.txt');
      await writeFile(file, Buffer.from('caf\xe9\r\nd\xe9j\xe0\r\n', 'latin1'));
      await openThroughDialog(t, file);
      await t.until((s) => s.docs[0]?.path === file, 'opened');
      await t.page.locator('.statusbar .sb', { hasText: 'Windows-1252' }).click();
      assert.equal(await popup(t).getAttribute('role'), 'menu');
      assert.deepEqual(await popup(t).locator('.caption').allTextContents(), ["Enregistrer avec l'encodage", 'Autre']);
      assert.equal(await popup(t).locator('[aria-checked="true"] .label').textContent(), 'Occidental (Windows-1252)');
      await popup(t).locator('.item', { hasText: 'UTF-8 avec BOM' }).click();
      await t.until((s) => s.docs[0].encoding === 'UTF-8' && s.docs[0].modified, 'UTF-8 with BOM');
      assert.equal(await popup(t).count(), 0);
      assert.equal(await t.page.locator('.statusbar .state').textContent(), 'Modifié');

      // The keyboard: Down highlights the first item, Up wraps to the last, Enter chooses.
      await t.page.locator('.statusbar .sb', { hasText: 'CRLF' }).click();
      await t.page.keyboard.press('ArrowDown');
      await t.page.keyboard.press('ArrowUp');
      await t.page.keyboard.press('ArrowUp');
      assert.equal(await popup(t).locator('.item.hl .label').textContent(), 'CRLF (Windows)');
      await t.page.keyboard.press('ArrowDown');
      await t.page.keyboard.press('Enter');
      await t.until((s) => s.docs[0].eol === 'cr', 'CR');
      await t.pastRepeatWindow();
      t.menu('save');
      await t.until((s) => !s.docs[0].modified, 'saved');
      assert.deepEqual([...(await readFile(file))], [0xef, 0xbb, 0xbf, ...Buffer.from('café\rdéjà\r')]);

      // Reopening from the encoding chooser lists every row but UTF-8 with its mark.
      await t.page.locator('.statusbar .sb', { hasText: 'UTF-8 avec BOM' }).click();
      await popup(t).locator('.item', { hasText: 'Rouvrir avec un autre encodage…' }).click();
      assert.deepEqual(await popup(t).locator('.caption').allTextContents(), ["Rouvrir avec l'encodage"]);
      assert.equal((await items(t)).length, 23);
      assert.ok(!(await items(t)).includes('UTF-8 avec BOM'));
      await t.page.keyboard.press('Escape');
      assert.equal(await popup(t).count(), 0);
    });
  });

  it('has no reopen section for an untitled document and closes on an outside press or on its own button', async () => {
    await withPage(async (t) => {
      const button = t.page.locator('.statusbar .sb', { hasText: 'UTF-8' });
      await button.click();
      assert.deepEqual(await popup(t).locator('.caption').allTextContents(), ["Enregistrer avec l'encodage"]);
      assert.equal((await items(t)).length, 24);
      await t.page.mouse.click(300, 200);
      assert.equal(await popup(t).count(), 0);
      await button.click();
      await button.click();
      assert.equal(await popup(t).count(), 0);
      await t.page.locator('.statusbar .sb', { hasText: 'Espaces' }).click();
      assert.deepEqual(await items(t), ['Espaces', 'Tabulations', '2', '3', '4', '8']);
      await popup(t).locator('.item', { hasText: 'Tabulations' }).click();
      await t.page.locator('.statusbar .sb', { hasText: 'Tabulations : 4' }).waitFor();
      assert.equal((await t.state()).docs[0].modified, false);
    });
  });

  it('filters the languages and chooses the one left with Enter', async () => {
    await withPage(async (t) => {
      await t.page.locator('.statusbar .sb', { hasText: 'Texte brut' }).click();
      const field = popup(t).locator('input.filter');
      assert.equal(await field.getAttribute('placeholder'), 'Filtrer…');
      assert.equal(await t.page.evaluate(() => document.activeElement.className), 'filter');
      await t.page.keyboard.type('sh');
      const left = await items(t);
      assert.ok(left.includes('Shell (Bash)'));
      assert.ok(left.every((l) => l.toLowerCase().includes('sh')));
      assert.equal(await popup(t).locator('.caption').count(), 0);
      await field.fill('zzz');
      assert.equal(await popup(t).locator('.empty').textContent(), 'Aucun résultat');
      await field.fill('');
      await field.fill('shell (b');
      // Filtering highlights the first item left; with only one, Enter chooses it either way.
      await t.page.keyboard.press('Enter');
      await t.until((s) => s.docs[0].lang !== 'plain', 'language chosen');
      assert.equal(await t.page.locator('.statusbar .sb').first().textContent(), 'Shell (Bash)');
    });
  });
});

describe('tabs', () => {
  it('numbers untitled documents with the smallest free number and never leaves the window empty', async () => {
    await withPage(async (t) => {
      t.menu('new');
      await t.until((s) => s.docs.length === 2, 'two');
      await t.pastRepeatWindow();
      t.menu('new');
      await t.until((s) => s.docs.length === 3, 'three');
      assert.deepEqual(await t.page.locator('.tab .name').allTextContents(), ['Sans titre', 'Sans titre 2', 'Sans titre 3']);
      await t.page.locator('.tab').nth(1).locator('.close').click();
      await t.until((s) => s.docs.length === 2, 'closed the second');
      await t.page.locator('.newtab').click();
      assert.deepEqual(await t.page.locator('.tab .name').allTextContents(), ['Sans titre', 'Sans titre 3', 'Sans titre 2']);
      await title(t, 'Sans titre 2 — UvakText');

      for (let i = 0; i < 3; i++) {
        const closing = (await t.state()).active;
        await t.page.locator('.tab.active .close').click();
        // the next press goes to the tab that became active
        await t.until((s) => s.active !== null && s.docs.every((d) => d.id !== closing), `tab ${closing} closed`);
      }
      const s = await t.until((s) => s.docs.length === 1 && s.docs[0].untitled === 1, 'a fresh untitled tab');
      assert.equal(s.active, s.docs[0].id);
    });
  });

  it("proposes the language's extension when saving an untitled document", async () => {
    await withPage(async (t) => {
      t.menu('lang.typescript');
      await t.until((s) => s.docs[0].lang === 'typescript', 'TypeScript');
      t.menu('saveAs');
      await t.until(() => t.shell.saveRequests.length === 1, 'save dialog');
      assert.deepEqual(t.shell.saveRequests[0], {
        title: 'Enregistrer sous',
        directory: path.join(t.dir, 'home', 'Documents'),
        name: 'Sans titre.ts',
        filters: [],
      });
      t.menu('lang.plain');
      await t.until((s) => s.docs[0].lang === 'plain', 'plain');
      t.menu('save');
      await t.until(() => t.shell.saveRequests.length === 2, 'second save dialog');
      assert.equal(t.shell.saveRequests[1].name, 'Sans titre.txt');
      assert.equal(t.shell.saveRequests[1].title, 'Enregistrer');
      // the Tools menu's check marks follow the language
      await t.until(
        () => t.shell.checked.get('lang.plain') === true && t.shell.checked.get('lang.typescript') === false,
        'checks',
      );
    });
  });

  it('asks before closing a modified document and keeps everything when the save dialog is cancelled', async () => {
    await withPage(async (t) => {
      await typeInEditor(t, 'brouillon');
      t.emitClose = () => t.server.emit('shell.close_requested', null);
      t.emitClose();
      let box = await t.dialog('Enregistrer les modifications ?');
      assert.equal(
        await box.locator('.body').textContent(),
        'Enregistrer les modifications apportées à « Sans titre » avant de fermer ? Sinon, elles seront perdues.',
      );
      await box.locator('button', { hasText: 'Enregistrer' }).first().click();
      await t.until(() => t.shell.saveRequests.length === 1, 'save dialog');
      await t.until((s) => !s.dialog, 'no dialog');
      assert.equal(t.shell.destroyed, 0);
      assert.equal((await t.state()).docs[0].text, 'brouillon');

      await t.page.keyboard.press('Control+Q');
      box = await t.dialog('Enregistrer les modifications ?');
      await box.locator('button.danger').click();
      await t.until(() => t.shell.destroyed === 1, 'window destroyed');
      assert.equal(t.shell.closeAll, 1);
    });
  });
});

describe('file menu commands', () => {
  it('asks to save before the word processor, reports its absence, and clears the recent files', async () => {
    await withPage(async (t) => {
      t.menu('openInWriter');
      let box = await t.dialog('Ouvrir dans UvakWriter');
      assert.equal(
        await box.locator('.body').textContent(),
        "Le document doit d'abord être enregistré. L'enregistrer maintenant ?",
      );
      const file = path.join(t.files, 'lettre.txt');
      t.shell.saveAnswers.push(file);
      await box.locator('button.primary', { hasText: 'Enregistrer' }).click();
      await t.until((s) => s.docs[0].path === file, 'saved');
      // this machine has no word processor: the backend's message is shown
      box = await t.dialog('Ouvrir dans UvakWriter');
      assert.equal(await box.locator('.body').textContent(), "UvakOffice n'est pas installé.");
      await box.locator('button').click();
      await recentLabel(t, `1. lettre.txt — ${file}`);
      t.menu('clearRecent');
      await recentLabel(t, '(aucun)');
      assert.equal(t.shell.submenus.get('recent')[0].enabled, false);
    });
  });
});

describe('dialogs', () => {
  it('shows one dialog at a time and follows the keyboard rules', async () => {
    await withPage(async (t) => {
      await t.page.evaluate(() => {
        const w = window.__uvak;
        const buttons = [
          { label: 'Un', value: 'one' },
          { label: 'Deux', value: 'two', kind: 'primary' },
          { label: 'Trois', value: 'three' },
        ];
        window.__answers = [];
        for (const title of ['A', 'B', 'C', 'D'])
          w.ask({ title, body: title, buttons, ...(title === 'D' ? { cancel: 'none' } : {}) }).then((v) =>
            window.__answers.push(v),
          );
      });
      const answers = () => t.page.evaluate(() => window.__answers);
      let box = await t.dialog('A');
      assert.equal(await t.page.locator('.modal').count(), 1);
      assert.equal(await t.page.locator('.modal').getAttribute('aria-modal'), 'true');
      // the primary button has the focus; Tab wraps around at both ends
      assert.equal(await t.page.evaluate(() => document.activeElement.textContent), 'Deux');
      await t.page.keyboard.press('Tab');
      await t.page.keyboard.press('Tab');
      assert.equal(await t.page.evaluate(() => document.activeElement.textContent), 'Un');
      await t.page.keyboard.press('Shift+Tab');
      assert.equal(await t.page.evaluate(() => document.activeElement.textContent), 'Trois');
      // Escape gives the last button's value
      await t.page.keyboard.press('Escape');
      box = await t.dialog('B');
      assert.deepEqual(await answers(), ['three']);
      // Enter on a focused button lets the button act
      await t.page.keyboard.press('Shift+Tab');
      await t.page.keyboard.press('Enter');
      await t.dialog('C');
      assert.deepEqual(await answers(), ['three', 'one']);
      // a press on the backdrop dismisses; D has its own cancel value
      await t.page.mouse.click(5, 5);
      await t.dialog('D');
      await t.page.mouse.click(5, 5);
      await t.until((s) => !s.dialog, 'all answered');
      assert.deepEqual(await answers(), ['three', 'one', 'three', 'none']);
      // commands were ignored meanwhile, except that nothing else changed
      assert.equal((await t.state()).docs.length, 1);
    });
  });
});

describe('look', () => {
  it('renders in light and dark', async () => {
    for (const scheme of ['light', 'dark']) {
      await withPage(
        async (t) => {
          const file = path.join(t.files, 'Makefile');
          await writeFile(file, 'CC := gcc\n\nall clean: build\n\t@echo "$(CC)"\n# fin\n');
          await openThroughDialog(t, file);
          await t.until((s) => s.docs[0]?.lang === 'makefile', 'makefile');
          await t.page.locator('.cm-line span').first().waitFor();
          await typeInEditor(t, '\n');
          assert.equal(await t.page.evaluate(() => document.documentElement.classList.contains('dark')), scheme === 'dark');
          await t.page.screenshot({ path: path.join(process.env.UVAK_SCREENSHOTS ?? t.dir, `page-${scheme}.png`) });
          assert.equal(t.shell.themes[t.shell.themes.length - 1], 'system');
        },
        { colorScheme: scheme },
      );
    }
  });
});
