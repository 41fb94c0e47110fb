// Grammar remarks through the real backend bridge and the stand-in checker installed in the page's home.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { checkerCalls, installChecker, removeChecker } from '../checker/install.mjs';
import { browserSuite, eventually, openThroughDialog, typeInEditor } from './harness.mjs';

const suite = browserSuite();
const withPage = suite.withPage;

/** The editor takes the focus back on the next frame (after a tab switch or a dialog); F7 is its key. */
async function pressInEditor(t, key) {
  await t.page.waitForFunction(() => document.activeElement?.closest('.cm-editor'));
  await t.page.keyboard.press(key);
}
const homeOf = (t) => path.join(t.dir, 'home');

const spelling = (message, suggestions = [], rule = 'ORTH_INCONNU') => ({
  category: 'Spelling',
  severity: 'error',
  message,
  rule_id: rule,
  suggestions,
});
const table = {
  words: {
    fote: [spelling('Mot inconnu', ['faute', 'fête', 'forte', 'fut', 'foot', 'flotte', 'fiote'])],
    ortografe: [spelling('Mot inconnu', ['orthographe'])],
    grosse: [{ category: 'Grammar', message: 'Accord à vérifier', rule_id: 'ACCORD', suggestions: ['gros'] }],
    espace: [{ category: 'Typography', message: '', rule_id: 'ESP', suggestions: [] }],
    bizarre: [{ category: 'Inconnue', message: 'Catégorie inconnue', rule_id: 'BIZ', suggestions: [] }],
  },
};

/** Installs the checker, then lets the page find it as it does when the window gains the focus. */
async function install(t, options = table) {
  await installChecker(homeOf(t), options);
  t.server.emit('shell.focus', true);
}

const active = (s) => s.docs.find((d) => d.id === s.active);
const calls = (t) => checkerCalls(homeOf(t));

/** The underlines shown in the active editor, as [severity, text] pairs in the order of the text. */
const underlines = (t) =>
  t.page.evaluate(() =>
    [...document.querySelectorAll('.editor-host:not([hidden]) .cm-lintRange')].map((e) => [
      e.className.match(/cm-lintRange-(\w+)/)[1],
      e.textContent,
    ]),
  );

const untilUnderlines = (t, predicate, what) => eventually(() => underlines(t), predicate, what);

/** Waits until the stand-in has received `n` checks, or checks that satisfy a predicate. */
const untilCalls = (t, n, what = `${n} checks`) =>
  eventually(() => calls(t), typeof n === 'function' ? n : (sent) => sent.length >= n, what);

/** The checks the page has asked for so far. */
const checks = async (t) => (await t.state()).calls.uvakcorrect_check ?? 0;

/** Ends the editors' pause after the last change, and waits for the answer to the check it started. */
async function checkNow(t, before) {
  await t.page.evaluate(() => window.__uvak.endCheckPause());
  await t.answered('uvakcorrect_check', before);
}

/** Hovers the nth underline and reads its tooltip. */
async function tooltip(t, n = 0) {
  await t.page.mouse.move(0, 0);
  await t.page.locator('.editor-host:not([hidden]) .cm-lintRange').nth(n).hover();
  const box = t.page.locator('.cm-tooltip-lint');
  await box.waitFor();
  return {
    box,
    messages: await box.locator('.cm-diagnosticText').allTextContents(),
    actions: await box.locator('.cm-diagnosticAction').allTextContents(),
    sources: await box.locator('.cm-diagnosticSource').allTextContents(),
  };
}

const button = (t) => t.page.locator('.statusbar .sb.ac');

describe('grammar remarks', () => {
  it('underline a misspelt word; the tooltip offers five suggestions and "Ignorer"; a suggestion replaces the word', async () => {
    await withPage(async (t) => {
      await install(t);
      await typeInEditor(t, 'Une fote, une grosse espace, du bizarre.');
      const found = await untilUnderlines(t, (u) => u.length === 4, 'four underlines');
      assert.deepEqual(found, [
        ['error', 'fote'],
        ['hint', 'grosse'],
        ['warning', 'espace'],
        ['warning', 'bizarre'],
      ]);
      const tip = await tooltip(t, 0);
      assert.deepEqual(tip.messages, ['Mot inconnu']);
      assert.deepEqual(tip.actions, ['faute', 'fête', 'forte', 'fut', 'foot', 'Ignorer']);
      assert.deepEqual(tip.sources, ['UvakCorrect · Orthographe']);
      assert.deepEqual((await tooltip(t, 2)).messages, ["Remarque d'UvakCorrect"]);
      assert.deepEqual((await tooltip(t, 3)).sources, ['UvakCorrect']);

      await (await tooltip(t, 0)).box.locator('.cm-diagnosticAction', { hasText: 'fête' }).click();
      await t.until((s) => active(s).text === 'Une fête, une grosse espace, du bizarre.', 'replaced');
      await untilUnderlines(t, (u) => u.length === 3 && u[0][1] === 'grosse', 'the replaced word checked again');

      assert.equal(await button(t).textContent(), '✓ UvakCorrect');
      assert.equal(await button(t).getAttribute('title'), 'Correction du français par UvakCorrect 3.1 (F7 pour désactiver)');
      const sent = await calls(t);
      assert.deepEqual(sent.at(-1).args, ['verifier', '-', '--json', '--sans-style']);
      assert.equal(active(await t.state()).spell, 'qc');

      // International rules: the check mark, the mode and the fifth argument.
      t.menu('spellInternational');
      await t.until((s) => active(s).spell === 'intl', 'intl');
      await t.until(() => t.shell.checked.get('spellInternational') === true, 'checked');
      const before = (await calls(t)).length;
      await typeInEditor(t, ' ortografe');
      await untilUnderlines(t, (u) => u.some(([, w]) => w === 'ortografe'), 'checked again');
      const after = await calls(t);
      assert.equal(after.length, before + 1);
      assert.equal(after.at(-1).args[4], '--international');
    });
  });

  it('"Ignorer" hides every remark with that message on that word, in later checks of every document of the window only', async () => {
    await withPage(async (t) => {
      await install(t);
      await typeInEditor(t, 'fote grosse fote ortografe fote');
      await untilUnderlines(t, (u) => u.length === 5, 'five underlines');
      await (await tooltip(t, 0)).box.locator('.cm-diagnosticAction', { hasText: 'Ignorer' }).click();
      await untilUnderlines(t, (u) => u.length === 2, 'the three "fote" gone at once');
      assert.deepEqual(await underlines(t), [
        ['hint', 'grosse'],
        ['error', 'ortografe'],
      ]);
      // Still ignored after the next check of this document, and in another document of the window.
      const before = await checks(t);
      await typeInEditor(t, ' fote');
      await checkNow(t, before);
      assert.deepEqual(
        (await underlines(t)).map(([, w]) => w),
        ['grosse', 'ortografe'],
      );
      t.menu('new');
      await t.until((s) => s.docs.length === 2, 'second document');
      await typeInEditor(t, 'fote et ortografe');
      await untilUnderlines(t, (u) => u.length === 1, 'only ortografe');
      assert.deepEqual(await underlines(t), [['error', 'ortografe']]);

      // Another window keeps its own list.
      const other = await suite.openPage();
      try {
        await install(other);
        await typeInEditor(other, 'fote');
        await untilUnderlines(other, (u) => u.length === 1, 'fote in the other window');
      } finally {
        await other.close();
      }
    });
  });

  it('leaves a Python document alone until it is switched to "Texte brut"', async () => {
    await withPage(async (t) => {
      await install(t);
      await t.until((s) => active(s).spell === 'qc', 'the first document checked');
      const file = path.join(t.files, 'script.py');
      await writeFile(file, '# une fote\nprint("fote")\n');
      await openThroughDialog(t, file);
      await t.until((s) => active(s)?.path === file && active(s).lang === 'python', 'python');
      await t.page.evaluate(() => window.__uvak.endCheckPause());
      assert.equal(await checks(t), 0);
      assert.equal(active(await t.state()).spell, 'off');
      assert.equal(await button(t).count(), 0);
      assert.deepEqual(await calls(t), []);
      t.menu('lang.plain');
      await untilUnderlines(t, (u) => u.length === 2, 'checked as plain text');
      assert.equal(await button(t).count(), 1);
      assert.equal((await calls(t)).length, 1);
    });
  });

  it('follows the checker: disabled in its settings, then not installed', async () => {
    await withPage(async (t) => {
      await install(t);
      await typeInEditor(t, 'fote');
      await untilUnderlines(t, (u) => u.length === 1, 'underline');
      t.menu('new');
      await t.until((s) => s.docs.length === 2 && s.docs.every((d) => d.spell === 'qc'), 'both checked');
      assert.equal(t.shell.checked.get('spelling'), true);

      await install(t, { ...table, enabled: false });
      await t.until((s) => s.docs.every((d) => d.spell === 'off'), 'every document off');
      t.menu('tab.' + (await t.state()).docs[0].id);
      await untilUnderlines(t, (u) => u.length === 0, 'remarks removed');
      assert.equal(await button(t).count(), 0);
      assert.equal(t.shell.checked.get('spelling'), false);
      await pressInEditor(t, 'F7');
      const box = await t.dialog('UvakCorrect');
      assert.equal(
        await box.locator('.body').textContent(),
        'UvakCorrect est installé, mais pas activé pour UvakText. Ouvrez UvakCorrect → Paramètres → Intégration et cochez UvakText.',
      );
      await box.locator('button').first().click();

      await removeChecker(homeOf(t));
      t.server.emit('shell.focus', true);
      await t.until(() => !JSON.stringify(t.shell.menu).includes('UvakCorrect'), 'submenu gone');
      assert.ok(t.shell.submenus.has('recent'), 'recent files filled again');
      // The same command twice within the repeat window counts once.
      await t.pastRepeatWindow();
      await pressInEditor(t, 'F7');
      const gone = await t.dialog('UvakCorrect');
      assert.equal(await gone.locator('.body').textContent(), "UvakCorrect n'est pas installé.");
    });
  });

  it('without the checker: no submenu, F7 explains; the submenu arrives once it is installed', async () => {
    await withPage(async (t) => {
      const tools = () => t.shell.menu.find((m) => /Outils/.test(m.label));
      assert.ok(tools(), JSON.stringify(t.shell.menu.map((m) => m.label)));
      assert.ok(!JSON.stringify(tools()).includes('UvakCorrect'));
      t.menu('spelling');
      const box = await t.dialog('UvakCorrect');
      assert.equal(await box.locator('.body').textContent(), "UvakCorrect n'est pas installé.");
      await box.locator('button').first().click();

      await install(t);
      await t.until(() => JSON.stringify(tools()).includes('Corriger le français'), 'submenu installed');
      await t.until((s) => active(s).spell === 'qc', 'checked');
      // No application in the settings: opening it says so.
      t.menu('uvakcorrectApp');
      const open = await t.dialog('UvakCorrect');
      assert.equal(await open.locator('.body').textContent(), "UvakCorrect n'est pas installé");
      await open.locator('button').first().click();
      // With its application in the settings, the command starts it.
      const app = path.join(t.files, 'uvakcorrect-app');
      const started = path.join(t.files, 'démarré');
      await writeFile(app, `#!/bin/sh\necho oui > '${started}'\n`, { mode: 0o755 });
      await installChecker(homeOf(t), { ...table, app });
      await t.pastRepeatWindow();
      t.menu('uvakcorrectApp');
      await eventually(() => existsSync(started), Boolean, 'the application started');
      // The status bar's button turns checking off, and the choice is saved.
      await button(t).click();
      await t.until((s) => active(s).spell === 'off', 'off');
      await t.until(() => t.shell.checked.get('spelling') === false, 'unchecked');
      await eventually(
        () => t.server.headlessCall('prefs_load'),
        (r) => r.ok.spelling === false,
        'the choice saved',
      );
    });
  });

  it('shows a failing checker once per run of failures', async () => {
    await withPage(async (t) => {
      await install(t, { ...table, fail: 'garbage' });
      await typeInEditor(t, 'fote');
      const s = await t.until((s) => active(s).banner, 'banner');
      assert.deepEqual(active(s).banner, {
        kind: 'warn',
        text: "UvakCorrect n'a pas pu vérifier ce texte : réponse d'UvakCorrect illisible : dictionnaire introuvable",
      });
      await t.page.locator('.banner .hide').click();
      await t.until((s) => !active(s).banner, 'hidden');
      // The next failure of the same run stays quiet.
      await install(t, { ...table, fail: 'exit' });
      const before = await checks(t);
      await typeInEditor(t, ' encore');
      await checkNow(t, before);
      assert.equal(active(await t.state()).banner, null);
      // A success ends the run; the next failure is shown again.
      await install(t, table);
      await typeInEditor(t, ' fote');
      await untilUnderlines(t, (u) => u.length === 2, 'remarks back');
      await install(t, { ...table, fail: 'exit' });
      await typeInEditor(t, '!');
      const again = await t.until((s) => active(s).banner, 'banner again');
      assert.equal(
        active(again).banner.text,
        "UvakCorrect n'a pas pu vérifier ce texte : réponse d'UvakCorrect illisible : licence expirée",
      );
      assert.equal(await untilUnderlines(t, (u) => u.length === 0, 'no remarks').then((u) => u.length), 0);
    });
  });

  it('drops an answer for a text that changed meanwhile, and sends once per pause', async () => {
    await withPage(async (t) => {
      await install(t, { ...table, delay_ms: 1500 });
      await t.page.evaluate(() => {
        window.__seen = 0;
        new MutationObserver(() => {
          window.__seen += document.querySelectorAll('.cm-lintRange').length;
        }).observe(document.body, { subtree: true, childList: true });
      });
      await typeInEditor(t, 'fote');
      await untilCalls(t, 1);
      await t.page.keyboard.type('e');
      // "fotee": nothing in the table; the answer for "fote" must never be shown.
      await untilCalls(t, 2);
      await t.answered('uvakcorrect_check', 1);
      assert.equal(await t.page.evaluate(() => window.__seen), 0);
      assert.deepEqual(
        (await calls(t)).map((c) => c.text),
        ['fote', 'fotee'],
      );
      // Typing without pausing sends nothing until the pause: a key every 150 ms, nine keys.
      await t.page.keyboard.type(' une fote', { delay: 150 });
      await t.answered('uvakcorrect_check', 2);
      assert.equal(await checks(t), 3);
      assert.deepEqual(
        (await calls(t)).map((c) => c.text),
        ['fote', 'fotee', 'fotee une fote'],
      );
      await untilUnderlines(t, (u) => JSON.stringify(u) === '[["error","fote"]]', 'the last answer shown');

      // Checking turned off while a check is under way: its answer puts nothing back.
      await typeInEditor(t, ' fote');
      await untilCalls(t, 4);
      t.menu('spelling');
      await t.until((s) => active(s).spell === 'off', 'off');
      await t.answered('uvakcorrect_check', 3);
      assert.deepEqual(await underlines(t), []);
    });
  });

  it('keeps the editor usable while a checker never answers, until the bridge gives up on it', async () => {
    await withPage(async (t) => {
      await install(t, { ...table, delay_ms: -1 });
      await typeInEditor(t, 'fote');
      await untilCalls(t, 1);
      await typeInEditor(t, ' et la suite');
      await t.until((s) => active(s).text === 'fote et la suite', 'typing answered at once', 2000);
      const s = await t.until((s) => active(s).banner, 'the time-out', 30000);
      assert.equal(active(s).banner.text, "UvakCorrect n'a pas pu vérifier ce texte : UvakCorrect n'a pas répondu à temps");
      assert.deepEqual(await underlines(t), []);
    });
  });

  it('copes with thousands of remarks, blank texts, impossible ranges and the size limit', async () => {
    await withPage(async (t) => {
      const raw = [
        { start_char: 5, end_char: 2, message: 'à l’envers', rule_id: 'X' },
        { start_char: 0, end_char: 99999999, message: 'trop loin', rule_id: 'Y' },
        { start_char: 0, end_char: 4, message: 'double', rule_id: 'D' },
        { start_char: 0, end_char: 4, message: 'double', rule_id: 'D' },
      ];
      await install(t, { ...table, raw });
      await typeInEditor(t, '   \n  ');
      await t.page.evaluate(() => window.__uvak.endCheckPause());
      assert.equal(await checks(t), 0, 'a blank text is never sent');
      assert.deepEqual(await calls(t), []);

      const many = 'fote '.repeat(3000);
      await t.page.evaluate((text) => {
        const view = window.__uvak.editor();
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
      }, many);
      // "trop loin" comes back clamped to the end of the text by the bridge: a range over the whole text.
      await untilUnderlines(t, (u) => u.length > 100, 'thousands of remarks');
      // The reversed range is dropped by the bridge, the duplicate here.
      assert.deepEqual((await tooltip(t, 0)).messages, ['Mot inconnu', 'double', 'trop loin']);
      await t.page.keyboard.press('Control+Home');
      await t.page.keyboard.type('Z');
      await t.until((s) => active(s).text.startsWith('Zfote'), 'the editor still answers');

      // A text that grows past the limit keeps its mode and gets no remarks, without a call.
      const big = 'a'.repeat(199_990) + ' fote';
      await t.page.evaluate((text) => {
        const view = window.__uvak.editor();
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
      }, big);
      await untilCalls(t, (c) => c.at(-1)?.length === big.length, 'the text at the limit');
      const sent = await checks(t);
      await t.page.evaluate(() => {
        const view = window.__uvak.editor();
        view.dispatch({ changes: { from: view.state.doc.length, insert: ' et encore du texte' } });
        window.__uvak.endCheckPause();
      });
      assert.equal(await checks(t), sent);
      assert.equal(active(await t.state()).spell, 'qc');
      await t.page.keyboard.press('Control+End');
      await untilUnderlines(t, (u) => u.length === 0, 'no remarks past the limit');

      // A file of 250,000 characters opens with checking off.
      const file = path.join(t.files, 'gros.txt');
      await writeFile(file, 'fote '.repeat(50_000));
      await openThroughDialog(t, file);
      const s = await t.until((s) => active(s)?.path === file, 'opened');
      assert.equal(active(s).spell, 'off');
    });
  });
});
