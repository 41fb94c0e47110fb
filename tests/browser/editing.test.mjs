// Editing commands, the French search panel, go-to-line, the information dialogs and the print area, in
// Chromium against the real backend.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { browserSuite, openThroughDialog } from './harness.mjs';

const { withPage } = browserSuite();

/** Replaces the active document's text and selection: "|" marks the cursor, "<…>" a selection. */
function setText(t, marked) {
  return t.page.evaluate((marked) => {
    const view = window.__uvak.editor();
    const text = marked.replace(/[|<>]/g, '');
    const cursor = marked.indexOf('|');
    const selection = cursor >= 0 ? { anchor: cursor } : { anchor: marked.indexOf('<'), head: marked.indexOf('>') - 1 };
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection });
    view.focus();
  }, marked);
}

/** The active document's text with "|" at the cursor, or "<…>" around the main selection. */
const marked = (t) =>
  t.page.evaluate(() => {
    const { state } = window.__uvak.editor();
    const { from, to } = state.selection.main;
    const text = state.doc.toString();
    return from === to
      ? text.slice(0, from) + '|' + text.slice(from)
      : `${text.slice(0, from)}<${text.slice(from, to)}>${text.slice(to)}`;
  });

/**
 * A command as the menu sends it, after the repeat window of the one before; resolves once its part
 * that runs at once has run (a dialog it shows is still open).
 */
async function menu(t, id) {
  await t.pastRepeatWindow();
  await t.page.evaluate((id) => void window.__uvak.run(id), id);
}

async function dialogRows(t, title) {
  const box = await t.dialog(title);
  return box.locator('.stats tr').evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
}

async function closeDialog(t) {
  await t.page.keyboard.press('Escape');
  await t.until((s) => !s.dialog, 'dialog closed');
}

describe('editing commands', () => {
  it('transforms through the menu and the keys, one undo step each', async () => {
    await withPage(async (t) => {
      await setText(t, 'un él|éphant\nitem10\nitem2\nItem1');
      await menu(t, 'upper');
      assert.equal(await marked(t), 'un ÉL|ÉPHANT\nitem10\nitem2\nItem1');
      await menu(t, 'sortAsc');
      assert.equal(await marked(t), 'Item1|\nitem2\nitem10\nun ÉLÉPHANT');
      await t.page.keyboard.press('Control+Z');
      assert.equal(await marked(t), 'un ÉL|ÉPHANT\nitem10\nitem2\nItem1');
      await t.page.keyboard.press('Control+Shift+D');
      await t.page.keyboard.press('Alt+ArrowDown');
      assert.equal((await t.state()).docs[0].text, 'un ÉLÉPHANT\nitem10\nun ÉLÉPHANT\nitem2\nItem1');
      await t.page.keyboard.press('Control+Shift+K');
      assert.equal((await t.state()).docs[0].text, 'un ÉLÉPHANT\nitem10\nitem2\nItem1');
    });
  });

  it('turns leading tabs into spaces and back, and the status bar follows', async () => {
    await withPage(async (t) => {
      await setText(t, '\t\tx\ty|');
      await menu(t, 'indent.tabs');
      await menu(t, 'indent.w.4');
      await menu(t, 'tabsToSpaces');
      assert.equal((await t.state()).docs[0].text, '        x\ty');
      assert.match(await t.page.locator('.statusbar').textContent(), /Espaces : 4/);
      await setText(t, '          x|');
      await menu(t, 'spacesToTabs');
      assert.equal((await t.state()).docs[0].text, '\t\t  x');
      assert.match(await t.page.locator('.statusbar').textContent(), /Tabulations : 4/);
    });
  });

  it('comments with the language’s syntax and leaves plain text alone', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'a.py');
      await writeFile(file, 'x = 1\n');
      await openThroughDialog(t, file);
      await t.until((s) => s.docs.some((d) => d.path === file && d.id === s.active && d.lang === 'python'), 'python');
      // the language's highlighting, which brings its comment syntax, loads after the document shows
      await t.page.waitForFunction(() => window.__uvak.editor().state.languageDataAt('commentTokens', 0).length > 0);
      await setText(t, '|x = 1\n');
      await t.page.keyboard.press('Control+/');
      await t.until((s) => s.docs.find((d) => d.path === file).text === '# x = 1\n', 'commented');
      await menu(t, 'new');
      await setText(t, 'texte|');
      await menu(t, 'toggleComment');
      assert.equal(await marked(t), 'texte|');
    });
  });
});

describe('the editing core', () => {
  it('holds what is typed before it has come, then lands it through the keys, undoably, and nothing moves', async () => {
    let release;
    const arrived = new Promise((resolve) => (release = resolve));
    const prepare = (page) =>
      page.route(/\/assets\/editing-[\w-]+\.js$/, async (route) => {
        await arrived;
        await route.continue();
      });
    const started = () => {
      const s = window.__uvak?.snapshot();
      return s && s.docs.length > 0 && document.activeElement?.closest('.cm-content');
    };
    await withPage(
      async (t) => {
        const textLeft = () => t.page.locator('.cm-content').evaluate((e) => e.getBoundingClientRect().left);
        const before = await textLeft();
        assert.ok(await t.page.locator('.cm-foldGutter').count(), 'the fold gutter keeps its place');
        await t.page.keyboard.type('  a');
        await t.page.keyboard.press('Enter');
        await t.page.keyboard.type('b');
        await t.page.evaluate(() => {
          const data = new DataTransfer();
          data.setData('text/plain', 'c');
          const paste = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
          window.__uvak.editor().contentDOM.dispatchEvent(paste);
        });
        await t.page.keyboard.press('Control+Shift+D');
        const waiting = await t.state();
        assert.equal(waiting.ready, false);
        assert.equal(waiting.docs[0].text, '', 'nothing lands before the core');

        release();
        // Enter indents as the line before; the window's own key runs in its turn.
        await t.until((s) => s.ready && s.docs[0].text === '  a\n  bc\n  bc', 'the held keys landed');
        assert.equal(await textLeft(), before);
        const undone = [];
        for (let i = 0; i < 4; i++) {
          await t.page.keyboard.press('Control+Z');
          undone.push((await t.state()).docs[0].text);
        }
        assert.deepEqual(undone, ['  a\n  bc', '  a\n  b', '  a', '']);
        assert.deepEqual(t.errors, []);
      },
      { prepare, started },
    ).finally(() => release());
  });
});

describe('search panel and go-to-line', () => {
  it('speaks French, finds, wraps, and selects every match', async () => {
    await withPage(async (t) => {
      await setText(t, 'chat chien\n<chat>\nchaton');
      await menu(t, 'find');
      const panel = t.page.locator('.cm-search');
      await panel.waitFor();
      const texts = await panel.evaluate((p) => [
        ...[...p.querySelectorAll('button')].map((b) => b.textContent),
        ...[...p.querySelectorAll('label')].map((l) => l.textContent.trim()),
        ...[...p.querySelectorAll('input[type=text], input:not([type])')].map((i) => i.placeholder),
      ]);
      for (const word of [
        'suivant',
        'précédent',
        'tout',
        'remplacer',
        'tout remplacer',
        '×',
        'respecter la casse',
        'expression régulière',
        'mot entier',
        'Rechercher',
        'Remplacer',
      ])
        assert.ok(texts.includes(word), `${word} in ${JSON.stringify(texts)}`);
      // the selected text became the query, selected for typing over it
      await t.page.waitForFunction(() => {
        const f = document.activeElement;
        return f?.name === 'search' && f.selectionStart === 0 && f.selectionEnd === f.value.length && f.value === 'chat';
      });
      await t.page.keyboard.type('cha');
      await t.page.keyboard.press('Enter');
      assert.equal(await marked(t), 'chat chien\nchat\n<cha>ton');
      await menu(t, 'findNext');
      assert.equal(await marked(t), '<cha>t chien\nchat\nchaton');
      await menu(t, 'findPrev');
      assert.equal(await marked(t), 'chat chien\nchat\n<cha>ton');
      await menu(t, 'selectAllMatches');
      assert.equal(await panel.count(), 0);
      const ranges = await t.page.evaluate(() => window.__uvak.editor().state.selection.ranges.length);
      assert.equal(ranges, 3);
    });
  });

  it('undoes typing in the search field, not in the document', async () => {
    await withPage(async (t) => {
      await setText(t, 'abc|');
      await menu(t, 'find');
      const field = t.page.locator('.cm-search input[name=search]');
      await t.page.waitForFunction(() => document.activeElement?.name === 'search');
      await t.page.keyboard.type('xyz');
      await menu(t, 'undo');
      assert.notEqual(await field.inputValue(), 'xyz');
      assert.equal((await t.state()).docs[0].text, 'abc');
      await menu(t, 'redo');
      assert.equal(await field.inputValue(), 'xyz');
    });
  });

  it('replace selects the replace field once a query exists', async () => {
    await withPage(async (t) => {
      await setText(t, '|mot mot');
      await menu(t, 'replace');
      await t.page.waitForFunction(() => document.activeElement?.name === 'search');
      await t.page.keyboard.type('mot');
      await menu(t, 'replace');
      await t.page.waitForFunction(() => document.activeElement?.name === 'replace');
      await t.page.keyboard.type('nom');
      await t.page.locator('.cm-search button[name=replaceAll]').click();
      assert.equal((await t.state()).docs[0].text, 'nom nom');
    });
  });

  it('findNext without a query opens the panel; go-to-line starts on the current line', async () => {
    await withPage(async (t) => {
      await setText(t, 'a\nb|\nc\nd');
      await menu(t, 'findNext');
      await t.page.locator('.cm-search').waitFor();
      await t.page.keyboard.press('Escape');
      await t.page.keyboard.press('Control+G');
      const field = t.page.locator('.cm-goto-line input');
      await field.waitFor();
      assert.equal(await field.inputValue(), '2');
      assert.match(await t.page.locator('.cm-goto-line').textContent(), /Aller à la ligne/);
      await t.page.keyboard.type('4:2');
      await t.page.keyboard.press('Enter');
      assert.equal(await marked(t), 'a\nb\nc\nd|');
    });
  });
});

describe('information dialogs and printing', () => {
  it('shows the statistics of a file, with its selection and its size', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'stats.txt');
      // 54 lines of 28 bytes and 24 more: 1536 bytes
      await writeFile(file, "L'été 2024, c'est-à-dire\n".repeat(54) + 'x'.repeat(24));
      await openThroughDialog(t, file);
      await t.until((s) => s.docs.some((d) => d.path === file && d.id === s.active), 'opened');
      await t.page.evaluate(() => window.__uvak.editor().dispatch({ selection: { anchor: 0, head: 1 } }));
      await menu(t, 'stats');
      const rows = await dialogRows(t, 'Statistiques du document');
      assert.deepEqual(rows, [
        ['Lignes', '55'],
        ['Mots', '163'],
        ['Caractères', '1\u00a0374'],
        ['Caractères hors espaces', '1\u00a0212'],
        ['Sélection', '1 caractères'],
        ['Taille sur le disque', '1,5 Ko'],
        ['Encodage', 'UTF-8, LF'],
      ]);
    });
  });

  it('About shows the icon and the version; Licences lists the components', async () => {
    await withPage(async (t) => {
      await menu(t, 'about');
      let box = await t.dialog("À propos d'UvakText");
      const about = await box.locator('.about').evaluate((a) => ({
        img: [a.querySelector('img').getAttribute('src'), a.querySelector('img').naturalWidth > 0, a.querySelector('img').alt],
        heading: a.querySelector('h3').textContent,
        text: [...a.querySelectorAll('p')].map((p) => p.textContent),
      }));
      assert.deepEqual(about.img, ['/uvaktext.svg', true, '']);
      assert.equal(about.heading, 'UvakText 0.2.0-beta.2');
      assert.deepEqual(about.text.slice(0, 2), [
        "Éditeur de texte de l'écosystème Evrane.",
        'Sans compte, sans télémétrie, fonctionne hors ligne.',
      ]);
      await closeDialog(t);
      await menu(t, 'licenses');
      box = await t.dialog('Licences');
      const items = await box.locator('ul.licenses li').allTextContents();
      assert.ok(items.some((i) => /^CodeMirror .* — MIT$/.test(i)));
      assert.ok(items.some((i) => /^WebKitGTK — LGPL/.test(i)));
      // while a dialog is shown, other commands are dropped
      await menu(t, 'stats');
      assert.equal((await t.state()).dialog.title, 'Licences');
    });
  });

  it('fills the print area and reports a failed print', async () => {
    await withPage(
      async (t) => {
        await setText(t, '\tindenté|');
        await menu(t, 'print');
        const box = await t.dialog('Impression impossible');
        assert.equal(await box.locator('.body').textContent(), 'impression impossible sans fenêtre');
        const area = await t.page.evaluate(() => {
          const a = document.getElementById('print-area');
          return {
            children: [...a.children].map((c) => [c.tagName, c.className, c.textContent]),
            tab: getComputedStyle(a.children[1]).tabSize,
            shown: getComputedStyle(a).display,
          };
        });
        assert.deepEqual(area, {
          children: [
            ['DIV', 'print-title', 'Sans titre'],
            ['PRE', '', '\tindenté'],
          ],
          tab: '4',
          shown: 'none',
        });
        await closeDialog(t);
        // in print, only the area shows, black on white although the window is dark
        await t.page.emulateMedia({ media: 'print', colorScheme: 'dark' });
        const look = await t.page.evaluate(() => ({
          dark: document.documentElement.classList.contains('dark'),
          root: getComputedStyle(document.getElementById('root')).display,
          area: getComputedStyle(document.getElementById('print-area')).display,
          text: getComputedStyle(document.querySelector('#print-area pre')).color,
          body: getComputedStyle(document.body).backgroundColor,
          title: getComputedStyle(document.querySelector('.print-title')).color,
        }));
        assert.deepEqual(look, {
          dark: true,
          root: 'none',
          area: 'block',
          text: 'rgb(0, 0, 0)',
          body: 'rgb(255, 255, 255)',
          title: 'rgb(85, 85, 85)',
        });
      },
      { colorScheme: 'dark' },
    );
  });
});
