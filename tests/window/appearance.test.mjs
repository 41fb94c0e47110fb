// Both looks in a real window: the preferences dialog, the zoom keys and the mouse wheel with real input
// on a private Xvfb, the whole window repainted in "Sombre" (screenshots compared by their dominant
// colours, the native menu bar included), and two real windows sharing one preference change.
//   node appearance.test.mjs UVAKTEXT OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSuite, pageSession, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const stored = () => JSON.parse(fs.readFileSync(path.join(home.userDir, 'preferences.json'), 'utf8'));

const { editor, driver } = await suite.start();

/** The most frequent colours of a screenshot, as "#rrggbb" with their share of the pixels. */
function dominant(file, count = 6) {
  const lines = execFileSync('convert', [file, '-alpha', 'off', '-format', '%c', 'histogram:info:-'], { maxBuffer: 64 << 20 })
    .toString()
    .trim()
    .split('\n');
  const rows = lines.map((l) => {
    const m = /^\s*(\d+):.*?(#[0-9A-Fa-f]{6})/.exec(l);
    return { n: Number(m[1]), hex: m[2].toLowerCase() };
  });
  const total = rows.reduce((s, r) => s + r.n, 0);
  return rows
    .sort((a, b) => b.n - a.n)
    .slice(0, count)
    .map((r) => ({ hex: r.hex, share: r.n / total }));
}

/** Mean luminance (0..1) of a strip of a screenshot. */
function luminance(file, geometry) {
  const out = execFileSync('convert', [
    file,
    '-crop',
    geometry,
    '+repage',
    '-colorspace',
    'Gray',
    '-format',
    '%[fx:mean]',
    'info:',
  ]);
  return Number(out.toString());
}

await suite.close('appearance', async () => {
  const session = await pageSession(driver);
  const snapshot = () => session.exec('return window.__uvak ? window.__uvak.snapshot() : null');
  const dark = () => session.exec("return document.documentElement.classList.contains('dark')");
  const fontSize = () =>
    session.exec("return getComputedStyle(document.querySelector('.editor-host:not([hidden]) .cm-content')).fontSize");
  await waitFor('start-up', async () => (await snapshot())?.ready, 15000);
  const wid = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0];
  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
  await session.focused();
  xdotool('type', '--delay', '15', 'Bonjour, le monde. Fin');
  await waitFor('the typed text', async () => (await snapshot()).docs[0].text.endsWith('Fin'), 5000);
  const windowHeight = Number(/Geometry: \d+x(\d+)/.exec(xdotool('getwindowgeometry', wid))[1]);
  const menuHeight = windowHeight - (await session.exec('return window.innerHeight'));
  const shoot = (name) => {
    const file = path.join(outDir, `appearance-${name}.png`);
    xvfb.shoot(file, wid);
    return file;
  };
  const element = async (css) => Object.values(await session.cmd('POST', '/element', { using: 'css selector', value: css }))[0];
  const click = async (css) => session.cmd('POST', `/element/${await element(css)}/click`, {});
  const shots = {};

  await suite.test('the preferences dialog switches the whole window to "Sombre" and back', async () => {
    assert.equal(await dark(), false);
    shots.light = shoot('main-light');
    xdotool('key', 'ctrl+comma');
    await waitFor('the preferences', async () => (await snapshot()).dialog?.title === 'Préférences', 5000);
    await session.painted();
    shots.prefsLight = shoot('preferences-light');
    await click('.prefs select.theme option[value="dark"]');
    await waitFor('the dark look', dark, 5000);
    await waitFor(
      'the stored theme',
      async () => fs.existsSync(path.join(home.userDir, 'preferences.json')) && stored().theme === 'dark',
      5000,
    );
    await session.painted();
    shots.prefsDark = shoot('preferences-dark');
    xdotool('key', 'Escape');
    await waitFor('the dialog closed', async () => !(await snapshot()).dialog, 5000);
    await session.painted();
    shots.dark = shoot('main-dark');

    const light = dominant(shots.light);
    const darkColours = dominant(shots.dark);
    console.log(`     light: ${light.map((c) => `${c.hex} ${(c.share * 100).toFixed(1)} %`).join(', ')}`);
    console.log(`     dark:  ${darkColours.map((c) => `${c.hex} ${(c.share * 100).toFixed(1)} %`).join(', ')}`);
    assert.equal(light[0].hex, '#ffffff');
    assert.equal(darkColours[0].hex, '#282c34');
    for (const hex of ['#e9e9e6', '#f7f7f5'])
      assert.ok(
        light.some((c) => c.hex === hex),
        `${hex} in light`,
      );
    assert.ok(
      darkColours.some((c) => c.hex === '#1b1d22'),
      'tab and status bars in dark',
    );
    // nothing of the light palette is left in the dark window
    const darkAll = dominant(shots.dark, 40).map((c) => c.hex);
    for (const hex of ['#ffffff', '#e9e9e6', '#f7f7f5']) assert.ok(!darkAll.includes(hex), `${hex} left in dark`);
    // the native menu bar above the page follows the window's theme
    const width = Number(/Geometry: (\d+)x/.exec(xdotool('getwindowgeometry', wid))[1]);
    const strip = `${width}x${menuHeight}+0+0`;
    const menuLight = luminance(shots.light, strip);
    const menuDark = luminance(shots.dark, strip);
    console.log(`     menu bar luminance: light ${menuLight.toFixed(2)}, dark ${menuDark.toFixed(2)}`);
    assert.ok(menuLight > 0.6 && menuDark < 0.4, `menu bar ${menuLight} / ${menuDark}`);
  });

  await suite.test('a dialog in both looks', async () => {
    for (const look of ['dark', 'light']) {
      // A round can take less than the page's repeat window, which would drop this Ctrl+, as a double key.
      await session.exec('window.__uvak.passRepeatWindow()');
      xdotool('key', 'ctrl+comma');
      await waitFor('the preferences', async () => (await snapshot()).dialog?.title === 'Préférences', 5000);
      await click(`.prefs select.theme option[value="${look}"]`);
      await waitFor(`the ${look} look`, async () => (await dark()) === (look === 'dark'), 5000);
      xdotool('key', 'Escape');
      await waitFor('the dialog closed', async () => !(await snapshot()).dialog, 5000);
      session.exec(`window.__uvak.ask({ title: 'Enregistrer les modifications ?', body: 'Le document « Sans titre 1 » a été modifié.',
        buttons: [{ label: 'Enregistrer', value: 'save', kind: 'primary' }, { label: 'Ne pas enregistrer', value: 'discard', kind: 'danger' },
        { label: 'Annuler', value: 'cancel' }] })`);
      await waitFor('the dialog', async () => (await snapshot()).dialog?.title === 'Enregistrer les modifications ?', 5000);
      await session.painted();
      shots[`dialog-${look}`] = shoot(`dialog-${look}`);
      xdotool('key', 'Escape');
      await waitFor('the dialog closed', async () => !(await snapshot()).dialog, 5000);
    }
  });

  await suite.test('zoom keys and Control with the mouse wheel', async () => {
    xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
    await session.focused();
    for (let i = 0; i < 5; i++) xdotool('key', 'ctrl+equal');
    await waitFor('zoom 150 %', async () => (await fontSize()) === '21px', 5000);
    xdotool('key', 'ctrl+minus');
    await waitFor('zoom 140 %', async () => (await fontSize()) === '19.6px', 5000);
    xdotool('keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl');
    await waitFor('wheel up', async () => (await fontSize()) === '21px', 5000);
    shots.zoomed = shoot('zoomed');
    xdotool('key', 'ctrl+0');
    await waitFor('zoom 100 %', async () => (await fontSize()) === '14px', 5000);
    await waitFor('the stored zoom', async () => stored().zoom === 1, 5000);
  });

  await suite.test('two real windows share a preference change, without echo', async () => {
    const main = await session.handleOf('main');
    assert.deepEqual(await session.invoke('new_window', { files: [] }), { ok: null });
    const other = await waitFor('the second page', async () => session.handleOf('w1'), 15000, 250);
    await waitFor('its start-up', async () => (await snapshot())?.ready, 15000);
    const savesBefore = (await snapshot()).calls.prefs_save ?? 0;
    await session.switchTo(main);
    const mainSaves = (await snapshot()).calls.prefs_save ?? 0;
    await session.exec("window.__uvak.run('theme.dark')");
    await session.exec("window.__uvak.run('showWhitespace')");
    await waitFor('the stored record', async () => stored().theme === 'dark' && stored().showWhitespace === true, 5000);
    await session.switchTo(other);
    await waitFor('the dark look in w1', dark, 5000);
    // A save w1 would have put off goes now.
    await session.exec('window.__uvak.endPauses()');
    assert.equal((await snapshot()).calls.prefs_save ?? 0, savesBefore, 'w1 saved nothing back');
    // Both windows change a preference at nearly the same moment: each ends with the last record it
    // received, and the file holds one whole record, the last one saved.
    const look = () =>
      session.exec(
        "const c = document.querySelector('.editor-host:not([hidden]) .cm-content'); return [getComputedStyle(c).fontSize, c.classList.contains('cm-lineWrapping')]",
      );
    await session.exec("window.__uvak.run('zoomIn')");
    await session.switchTo(main);
    await session.exec("window.__uvak.run('wrap')");
    // Both saves are put off; w1's goes first, then main's.
    const saved = async () => {
      await session.exec('window.__uvak.endPauses()');
      await waitFor('the save answered', async () => {
        const { calls, answered } = await snapshot();
        return (calls.prefs_save ?? 0) === (answered.prefs_save ?? 0);
      });
    };
    await session.switchTo(other);
    await saved();
    await session.switchTo(main);
    await saved();
    const onDisk = stored();
    assert.equal(Object.keys(onDisk).length, 13);
    assert.equal(onDisk.wrap, false);
    const diskLook = [`${Math.round(140 * onDisk.zoom) / 10}px`, onDisk.wrap];
    const mainLook = await look();
    await session.switchTo(other);
    await waitFor('w1 showing the record main saved last', async () => JSON.stringify(await look()) === JSON.stringify(diskLook));
    assert.ok(
      JSON.stringify(mainLook) === JSON.stringify(diskLook) || JSON.stringify(mainLook) === JSON.stringify(['15.4px', true]),
      `main shows ${mainLook}`,
    );
    await session.switchTo(main);
    assert.ok(((await snapshot()).calls.prefs_save ?? 0) > mainSaves);
    // The whole screen: the second window lies over the first.
    shots.two = path.join(outDir, 'appearance-two-windows.png');
    xvfb.shoot(shots.two);
  });

  console.log(`     screenshots: ${Object.values(shots).join(' ')}`);
  await session.invoke('shell.destroy').catch(() => {});
});
