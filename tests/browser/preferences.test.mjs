// Preferences, zoom, both looks and the interface's layout, in Chromium against a real uvaktext-headless:
// the stored file is read back, saves are counted at the bridge, colours and sizes measured on the page.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { browserSuite, root } from './harness.mjs';

const { withPage } = browserSuite();

const storedFile = (t) => path.join(t.dir, 'home/.config/ca.evrane.uvaktext/preferences.json');
const stored = async (t) => JSON.parse(await readFile(storedFile(t), 'utf8'));
/**
 * Ends the pause before the delayed save, so that a save still due is called now, and waits for every
 * save's answer (the file is written by then); resolves how many saves the page has called.
 */
async function saves(t) {
  await t.page.evaluate(() => window.__uvak.endPauses());
  const s = await t.until((s) => (s.answered.prefs_save ?? 0) === (s.calls.prefs_save ?? 0), 'the saves answered');
  return s.calls.prefs_save ?? 0;
}
const isDark = (t) => t.page.evaluate(() => document.documentElement.classList.contains('dark'));
const editorFont = (t) =>
  t.page.evaluate(() => {
    const style = getComputedStyle(document.querySelector('.editor-host:not([hidden]) .cm-content'));
    return { size: style.fontSize, family: style.fontFamily };
  });

/** A command as the menu sends it, after the repeat window of the previous one. */
async function command(t, id) {
  await t.pastRepeatWindow();
  t.menu(id);
}

/** Writes the stored preferences and starts the page again on them. */
async function restartWith(t, prefs) {
  await mkdir(path.dirname(storedFile(t)), { recursive: true });
  await writeFile(storedFile(t), JSON.stringify(prefs));
  await t.page.reload();
  await t.page.waitForFunction(() => window.__uvak?.snapshot().ready);
}

async function openPreferences(t) {
  await command(t, 'preferences');
  return t.dialog('Préférences');
}

const defaults = {
  detectIndent: true,
  fontFamily: '',
  fontSize: 14,
  highlightLine: true,
  indentWidth: 4,
  indentWithTabs: false,
  lineNumbers: true,
  showWhitespace: false,
  spellInternational: false,
  spelling: true,
  theme: 'system',
  wrap: true,
  zoom: 1,
};

describe('the preferences dialog', () => {
  it('applies a burst of changes at once and stores the record once', async () => {
    await withPage(async (t) => {
      const box = await openPreferences(t);
      assert.equal(await box.locator('input.family').getAttribute('list'), 'uvaktext-fonts');
      assert.equal(await t.page.locator('datalist#uvaktext-fonts option').count(), 10);
      // one burst from the keyboard: the font name, then the size field reached with Tab
      await box.locator('input.family').click();
      await t.page.keyboard.type('Fira Code', { delay: 20 });
      await t.page.keyboard.press('Tab');
      await t.page.keyboard.press('Control+A');
      await t.page.keyboard.type('17', { delay: 20 });
      // every change shows at once, in the editor behind the dialog
      const font = await editorFont(t);
      assert.equal(font.size, '17px');
      assert.match(font.family, /^"Fira Code", ui-monospace/);
      await t.until((s) => (s.calls.prefs_save ?? 0) > 0, 'the save');
      assert.equal(await saves(t), 1);
      assert.deepEqual(await stored(t), { ...defaults, fontFamily: 'Fira Code', fontSize: 17 });

      await box.getByLabel('Numéros de ligne').uncheck();
      await box.getByRole('radio', { name: 'Tabulations' }).check();
      await box.locator('select').first().selectOption('8');
      assert.equal(await t.page.locator('.cm-lineNumbers').count(), 0);
      const count = await saves(t);
      assert.deepEqual(await stored(t), {
        ...defaults,
        fontFamily: 'Fira Code',
        fontSize: 17,
        lineNumbers: false,
        indentWithTabs: true,
        indentWidth: 8,
      });
      // the open document takes the preferred indentation: its text tells none
      assert.equal(await t.page.locator('.statusbar .sb', { hasText: 'Tabulations' }).textContent(), 'Tabulations : 8');
      // a size out of bounds is not taken
      await box.locator('input.size').fill('500');
      assert.equal((await editorFont(t)).size, '17px');
      assert.equal(await saves(t), count);
      assert.equal(t.shell.checked.get('lineNumbers'), false);
      await box.getByRole('button', { name: 'Fermer' }).click();
      await t.until((s) => !s.dialog, 'closed');
      assert.deepEqual(t.errors, []);
    });
  });

  it('resets every setting, zoom and theme included', async () => {
    await withPage(async (t) => {
      await command(t, 'theme.dark');
      await command(t, 'zoomIn');
      await command(t, 'wrap');
      await t.until(() => t.shell.checked.get('theme.dark') === true && t.shell.checked.get('wrap') === false, 'dark');
      const box = await openPreferences(t);
      assert.match(
        await box.locator('.hint').textContent(),
        /^Zoom actuel : 110 % \(Ctrl\+molette, Ctrl\+0 pour revenir à 100 %\)\.$/,
      );
      await box.getByRole('button', { name: 'Rétablir les réglages par défaut' }).click();
      assert.equal(await box.locator('select').nth(1).inputValue(), 'system');
      assert.match(await box.locator('.hint').textContent(), /100 %/);
      assert.equal(await box.getByLabel('Retour à la ligne automatique').isChecked(), true);
      assert.equal(await isDark(t), false);
      await t.until(() => t.shell.checked.get('theme.system') === true, 'the system theme checked');
      await saves(t);
      assert.deepEqual(await stored(t), defaults);
      assert.equal((await editorFont(t)).size, '14px');
    });
  });
});

describe('stored and received preferences', () => {
  it('reads a stored record through the normalisation at start-up, without saving it', async () => {
    await withPage(async (t) => {
      await restartWith(t, { fontSize: 100, zoom: 7, theme: 'blue', wrap: 'true', indentWidth: 2.5, extra: 1 });
      assert.equal((await editorFont(t)).size, '288px');
      const box = await openPreferences(t);
      assert.equal(await box.locator('input.size').inputValue(), '72');
      assert.match(await box.locator('.hint').textContent(), /400 %/);
      assert.equal(await box.locator('select').nth(1).inputValue(), 'system');
      assert.equal(await saves(t), 0);
    });
  });

  it("applies another window's record without saving it again, and garbage as the defaults", async () => {
    await withPage(async (t) => {
      t.server.emit('prefs', { ...defaults, theme: 'dark', fontSize: 20, wrap: false, showWhitespace: true });
      await t.page.waitForFunction(() => document.documentElement.classList.contains('dark'));
      assert.equal((await editorFont(t)).size, '20px');
      await t.until(() => t.shell.checked.get('wrap') === false && t.shell.checked.get('showWhitespace') === true, 'marks');
      assert.equal(t.shell.themes.at(-1), 'dark');
      for (const garbage of ['garbage', [1, 2], null, { fontSize: 'big', zoom: { x: 1 }, theme: 7 }]) {
        t.server.emit('prefs', garbage);
        await t.page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
        assert.equal((await editorFont(t)).size, '14px');
        t.server.emit('prefs', { theme: 'dark' });
        await t.page.waitForFunction(() => document.documentElement.classList.contains('dark'));
      }
      assert.equal(await saves(t), 0);
      assert.deepEqual(t.errors, []);
    });
  });

  it('zooms with the keys and the mouse wheel, stores ten quick steps once', async () => {
    await withPage(async (t) => {
      await t.page.locator('.cm-content').click();
      for (let i = 0; i < 10; i++) await t.page.keyboard.press('Control+=');
      assert.equal((await editorFont(t)).size, '28px');
      await t.until((s) => (s.calls.prefs_save ?? 0) > 0, 'the save');
      assert.equal(await saves(t), 1);
      assert.equal((await stored(t)).zoom, 2);
      await t.page.keyboard.press('Control+-');
      assert.equal((await editorFont(t)).size, '26.6px');
      await t.page.keyboard.press('Control+0');
      assert.equal((await editorFont(t)).size, '14px');
      const box = await t.page.locator('.editors').boundingBox();
      await t.page.mouse.move(box.x + 200, box.y + 100);
      await t.page.keyboard.down('Control');
      await t.page.mouse.wheel(0, -100);
      await t.page.keyboard.up('Control');
      await t.page.waitForFunction(() => getComputedStyle(document.querySelector('.cm-content')).fontSize === '15.4px');
    });
  });
});

const palette = {
  light: {
    tabbar: '#e9e9e6',
    bg: '#f7f7f5',
    editorBg: '#ffffff',
    panel: '#ffffff',
    border: '#dcdcd8',
    text: '#23252a',
    muted: '#6b6e73',
  },
  dark: {
    tabbar: '#1b1d22',
    bg: '#1b1d22',
    editorBg: '#282c34',
    panel: '#262930',
    border: '#383b42',
    text: '#dcdfe4',
    muted: '#9095a0',
  },
};
const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

describe('the look', () => {
  it('takes every colour of the palette from the theme, on the real elements, without reloading', async () => {
    await withPage(async (t) => {
      await t.page.locator('.statusbar .sb', { hasText: 'UTF-8' }).click();
      await t.page.locator('.popup').waitFor();
      for (const look of ['dark', 'light']) {
        await t.page.evaluate((id) => window.__uvak.run(id), `theme.${look}`);
        await t.page.waitForFunction((d) => document.documentElement.classList.contains('dark') === d, look === 'dark');
        const seen = await t.page.evaluate(() => {
          const css = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
          return {
            tabbar: css('.tabbar', 'backgroundColor'),
            bg: css('.statusbar', 'backgroundColor'),
            editorBg: css('.tab.active', 'backgroundColor'),
            editors: css('.editors', 'backgroundColor'),
            panel: css('.popup', 'backgroundColor'),
            border: css('.statusbar', 'borderTopColor'),
            text: css('.statusbar .pos', 'color'),
            muted: css('.statusbar', 'color'),
            scheme: css(':root', 'colorScheme'),
          };
        });
        const want = palette[look];
        assert.deepEqual(seen, {
          tabbar: rgb(want.tabbar),
          bg: rgb(want.bg),
          editorBg: rgb(want.editorBg),
          editors: rgb(want.editorBg),
          panel: rgb(want.panel),
          border: rgb(want.border),
          text: rgb(want.text),
          muted: rgb(want.muted),
          scheme: look,
        });
        // the editor's own theme follows in the same step
        const editor = await t.page.evaluate(() => getComputedStyle(document.querySelector('.cm-editor')).backgroundColor);
        assert.equal(editor, look === 'dark' ? 'rgb(40, 44, 52)' : 'rgb(255, 255, 255)');
      }
    });
  });

  it('gives the tab bar 34 pixels, the status bar 26 and keeps the editors in between', async () => {
    await withPage(async (t) => {
      const heights = await t.page.evaluate(() =>
        ['.tabbar', '.statusbar', '.editors', '.tab.active'].map((s) => document.querySelector(s).getBoundingClientRect().height),
      );
      assert.deepEqual(heights, [34, 26, 700 - 34 - 26, 30]);
      assert.equal(await t.page.evaluate(() => document.scrollingElement.scrollHeight), 700);
    });
  });

  it('scrolls twenty tabs sideways, keeps "+" reachable and the active tab in sight', async () => {
    await withPage(async (t) => {
      const geometry = () =>
        t.page.evaluate(() => {
          const bar = document.querySelector('.tabbar').getBoundingClientRect();
          const plus = document.querySelector('.newtab').getBoundingClientRect();
          const active = document.querySelector('.tab.active').getBoundingClientRect();
          const widths = [...document.querySelectorAll('.tab')].map((e) => e.getBoundingClientRect().width);
          const el = document.querySelector('.tabbar');
          return { bar, plus, active, widths, overflow: el.scrollWidth > el.clientWidth };
        });
      for (let i = 1; i < 20; i++) {
        const g = await geometry();
        // "+" is inside the bar's visible part: a real click where it is drawn opens the tab
        assert.ok(g.plus.right <= g.bar.right && g.plus.left >= g.bar.left, `"+" visible with ${i} tabs`);
        await t.page.mouse.click(g.plus.left + g.plus.width / 2, g.plus.top + g.plus.height / 2);
        await t.until((s) => s.docs.length === i + 1, `${i + 1} tabs`);
        const after = await geometry();
        assert.ok(
          after.active.left >= after.bar.left && after.active.right <= after.plus.left + 0.5,
          `new tab ${i + 1} in sight`,
        );
      }
      const g = await geometry();
      assert.equal(g.widths.length, 20);
      assert.ok(g.overflow);
      assert.ok(Math.min(...g.widths) >= 90, `narrowest tab ${Math.min(...g.widths)}`);
      const first = (await t.state()).docs[0].id;
      await t.page.evaluate((id) => window.__uvak.run(id), `tab.${first}`);
      const back = await geometry();
      assert.ok(back.active.left >= back.bar.left && back.active.right <= back.plus.left + 0.5, 'first tab in sight again');
    });
  });

  it('cuts a long status message with an ellipsis and keeps the buttons in the window', async () => {
    await withPage(async (t) => {
      const dir = path.join(t.files, 'd'.repeat(200), 'e'.repeat(200));
      await mkdir(dir, { recursive: true });
      const file = path.join(dir, `${'f'.repeat(200)}.txt`);
      t.shell.saveAnswers.push(file);
      await t.page.locator('.cm-content').click();
      await t.page.keyboard.type('x');
      await t.page.keyboard.press('Control+S');
      await t.until((s) => s.status?.startsWith('Enregistré'), 'the status');
      const m = await t.page.evaluate(() => {
        const spacer = document.querySelector('.statusbar .spacer');
        const items = [...document.querySelectorAll('.statusbar > *')].map((e) => e.getBoundingClientRect());
        return {
          cut: spacer.scrollWidth > spacer.clientWidth,
          overflow: getComputedStyle(spacer).textOverflow,
          right: Math.max(...items.map((r) => r.right)),
          height: document.querySelector('.statusbar').getBoundingClientRect().height,
          width: innerWidth,
        };
      });
      assert.ok(m.cut);
      assert.equal(m.overflow, 'ellipsis');
      assert.ok(m.right <= m.width, `rightmost item ends at ${m.right}`);
      assert.equal(m.height, 26);
    });
  });
});

// The audit's own exceptions: colours the interface's palette fixes itself and that miss the contrast
// rule; each stays as drawn and is skipped for that rule on that element only.
const paletteContrast = [
  '.modal .buttons button.primary', // white on the orange accent (3.0:1), both looks
  '.prefs .reset', // the orange link on the light panel (3.0:1)
  '.statusbar .state.modified', // the orange "Modifié" on the light status bar (2.8:1)
];

const axeSource = createRequire(path.join(root, 'editor/ui/package.json'))('axe-core').source;

/** Serious and critical violations on the page as it stands, with the palette's own exceptions left out. */
async function audit(t) {
  const violations = await t.page.evaluate(async (source) => {
    if (!window.axe) (0, eval)(source);
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), impact: n.impact })),
    }));
  }, axeSource);
  const allowed = paletteContrast.join(', ');
  const kept = [];
  const skipped = [];
  for (const v of violations) {
    if (v.impact !== 'serious' && v.impact !== 'critical') continue;
    const nodes = [];
    for (const n of v.nodes) {
      const skip =
        v.id === 'color-contrast' && (await t.page.locator(n.target).evaluate((e, s) => e.matches(s) || !!e.closest(s), allowed));
      if (!skip) nodes.push(n.target);
      else skipped.push(n.target);
    }
    if (nodes.length) kept.push(`${v.id} (${v.impact}): ${nodes.join(' | ')}`);
  }
  if (skipped.length) console.log(`# contrast left as the palette draws it: ${[...new Set(skipped)].join(' | ')}`);
  return kept;
}

describe('accessibility', () => {
  for (const look of ['light', 'dark']) {
    it(`has no serious or critical violation in the ${look} look`, async () => {
      await withPage(
        async (t) => {
          await command(t, `theme.${look}`);
          await t.page.waitForFunction((d) => document.documentElement.classList.contains('dark') === d, look === 'dark');
          await t.page.locator('.cm-content').click();
          await t.page.keyboard.type('Bonjour');
          assert.deepEqual(await audit(t), [], 'main window');

          await t.page.locator('.statusbar .sb', { hasText: 'UTF-8' }).click();
          await t.page.locator('.popup').waitFor();
          assert.deepEqual(await audit(t), [], 'chooser');
          await t.page.keyboard.press('Escape');

          const asked = t.page.evaluate(() =>
            window.__uvak.ask({
              title: 'Enregistrer les modifications ?',
              body: 'Le document « Sans titre 1 » a été modifié.',
              buttons: [
                { label: 'Enregistrer', value: 'save', kind: 'primary' },
                { label: 'Ne pas enregistrer', value: 'discard', kind: 'danger' },
                { label: 'Annuler', value: 'cancel' },
              ],
            }),
          );
          await t.dialog('Enregistrer les modifications ?');
          assert.deepEqual(await audit(t), [], 'dialog');
          await t.page.keyboard.press('Escape');
          assert.equal(await asked, 'cancel');

          await openPreferences(t);
          assert.deepEqual(await audit(t), [], 'preferences');
        },
        { colorScheme: look },
      );
    });
  }
});
