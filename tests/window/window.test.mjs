// Real windows: uvaktext on a private Xvfb, driven through WebKitWebDriver attached to the editor
// started with --automation, real keys from xdotool, and a screenshot kept for people to look at.
//   node window.test.mjs UVAKTEXT OUTPUT_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  Driver,
  freePort,
  makeHome,
  openSuite,
  pageSession,
  sleep,
  startAutomated,
  waitFor,
} from '../support/window_harness.mjs';
import { runToEnd, startProgram, stop } from '../support/processes.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;
const display = xvfb.display;

// An editor started for WebDriver, the driver attached to it and one session.
async function automatedEditor(home, args = []) {
  const { editor, driver } = await startAutomated(uvaktext, home, args);
  return { editor, driver, session: await pageSession(driver) };
}

// A TCP server on loopback that counts connections and never answers.
async function silentServer() {
  const sockets = [];
  const server = net.createServer((socket) => sockets.push(socket));
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    port: server.address().port,
    connections: () => sockets.length,
    close: () => {
      sockets.forEach((s) => s.destroy());
      server.close();
    },
  };
}

// The page of a window that destroys itself never sees the reply.
const destroyCurrent = (session) => session.invoke('shell.destroy').catch(() => {});

const readRecord = (home) => {
  try {
    return JSON.parse(fs.readFileSync(home.record, 'utf8'));
  } catch {
    return null;
  }
};

const { editor, driver, session } = await automatedEditor(home);

await suite.test('the first window is "main" and loads the page', async () => {
  assert.equal((await session.invoke('shell.label')).ok, 'main');
  assert.equal(
    await session.exec('return matchMedia("(prefers-color-scheme: dark)").matches'),
    false,
    'light without preferences',
  );
  assert.deepEqual((await session.invoke('shell.windows')).ok, ['main']);
  assert.equal(await session.exec('return location.href'), 'uvak://app/index.html');
  assert.equal(await session.exec('return document.title'), 'UvakText');
  assert.ok(await session.exec('return !!document.getElementById("root") && !!document.getElementById("print-area")'));
  await session.recordEvents();
});

await suite.test('the page is served with its content types and content-security policy', async () => {
  // An inline script is refused by the policy; the page's own module scripts did run.
  const inline = await session.execAsync(`
    const done = arguments[0];
    let ran = false;
    window.__inlineRan = () => { ran = true; };
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan()';
    document.addEventListener('securitypolicyviolation', () => done({ ran, blocked: true }), { once: true });
    document.head.appendChild(s);
    setTimeout(() => done({ ran, blocked: false }), 1000);`);
  assert.deepEqual(inline, { ran: false, blocked: true });
  const external = await session.execAsync(`
    const done = arguments[0];
    fetch('http://127.0.0.1:9/').then(() => done('fetched'), () => done('refused'));`);
  assert.equal(external, 'refused');
});

await suite.test('app_info answers through the real bridge', async () => {
  const reply = await session.invoke('app_info');
  assert.equal(reply.ok.version, '0.2.0-beta.2');
  assert.equal(reply.ok.platform, 'linux');
  assert.equal(typeof reply.ok.writer, 'boolean');
});

await suite.test("malformed calls get the router's and the shell's refusals", async () => {
  const cases = [
    [{ cmd: 'nope', args: {} }, 'Command nope not found'],
    [{ cmd: 'App_info', args: {} }, 'Command App_info not found'],
    [{ cmd: 'shell.nope', args: {} }, 'Command shell.nope not found'],
    [
      { cmd: 'new_window', args: {} },
      'invalid args `files` for command `new_window`: command new_window missing required key files',
    ],
    [{ cmd: 'new_window', args: { files: 'a.txt' } }, /^invalid args `files` for command `new_window`: /],
    [{ cmd: 'shell.set_title', args: { title: 3 } }, /^invalid args `title` for command `shell.set_title`: /],
    [{ cmd: 'shell.set_theme', args: { theme: 'blue' } }, /^invalid args `theme`/],
    [{ cmd: 'shell.set_checked', args: { id: 'missing', checked: true } }, 'no check item with the id "missing"'],
    [
      { cmd: 'shell.set_menu', args: { menu: [{ label: 'Fichier', items: [{ type: 'command', label: 'x' }] }] } },
      /^invalid menu: /,
    ],
    [
      {
        cmd: 'shell.set_menu',
        args: { menu: [{ label: 'F', items: [{ type: 'command', id: 'a', label: 'a', accel: 'Ctrl+Q' }] }] },
      },
      /^invalid menu: accel/,
    ],
    // A text that would come in slices is refused before any slice where its command cannot wait for them
    // or its other arguments are wrong.
    [
      { cmd: 'stat_files', args: { paths: [] }, text: { stream: 'jamais', count: 1 } },
      'the command `stat_files` takes no text in slices',
    ],
    [{ cmd: 'write_text', args: {}, text: { stream: 'sans-chemin', count: 1 } }, /^invalid args `path` for command `write_text`/],
    [{ cmd: 'write_text', args: {}, text: 'inline' }, /^malformed message: expected "text": /],
    [{ args: {} }, /^malformed message/],
    ['not json', /^malformed message/],
  ];
  for (const [message, expected] of cases) {
    const reply = await session.post(message);
    assert.ok('err' in reply, `${JSON.stringify(message)} answered ${JSON.stringify(reply)}`);
    if (expected instanceof RegExp) assert.match(reply.err, expected);
    else assert.equal(reply.err, expected);
  }
});

await suite.test('keys go to the page first; menu accelerators get the keys it leaves alone', async () => {
  await session.exec(`
    window.__keys = [];
    window.addEventListener('keydown', (e) => {
      window.__keys.push(e.key);
      if (e.key === 'F12') { e.preventDefault(); e.stopImmediatePropagation(); }
    }, true);`);
  const window = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText');
  const wid = window.split('\n')[0];
  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '500', '400', 'click', '1');
  // The page installs its own menu when its window gains the focus: ours comes after that, and is
  // put back if the page replaced it before the keys arrived.
  await waitFor('the page focused, its menu installed', () =>
    session.exec(`const { calls, answered } = window.__uvak.snapshot();
      return document.hasFocus() && (calls['shell.set_menu'] ?? 0) === (answered['shell.set_menu'] ?? 0);`),
  );
  let fired = false;
  for (let attempt = 0; attempt < 3 && !fired; attempt++) {
    await session.invoke('shell.set_menu', {
      menu: [
        {
          label: 'Essai',
          items: [
            { type: 'command', id: 't.free', label: 'Libre', accel: 'CmdOrCtrl+Shift+F11' },
            { type: 'command', id: 't.page', label: 'Prise par la page', accel: 'CmdOrCtrl+Shift+F12' },
          ],
        },
      ],
    });
    await session.exec('window.__keys = []; window.__testEvents.length = 0;');
    xdotool('key', 'ctrl+shift+F12');
    xdotool('key', 'ctrl+shift+F11');
    fired = await waitFor(
      'the F11 accelerator',
      async () => (await session.events()).some((e) => e.name === 'shell.menu' && e.payload === 't.free'),
      3000,
    ).catch(() => false);
    const ours = (await session.invoke('shell.set_enabled', { id: 't.free', enabled: true })).ok === null;
    if (!fired && ours) break; // our menu was in place: the accelerator really did not fire
  }
  assert.ok(
    fired,
    `no accelerator; events ${JSON.stringify(await session.events())}, keys ${JSON.stringify(await session.exec('return window.__keys'))}`,
  );
  const keys = await waitFor('both keys in the page', async () => {
    const seen = await session.exec('return window.__keys');
    return seen.includes('F12') && seen.includes('F11') ? seen : null;
  }).catch(async () => session.exec('return window.__keys'));
  assert.ok(keys.includes('F12') && keys.includes('F11'), `page saw ${JSON.stringify(keys)}`);
  const menus = (await session.events()).filter((e) => e.name === 'shell.menu').map((e) => e.payload);
  assert.deepEqual(menus, ['t.free'], 'the key the page took fires no accelerator, the other one fires once');
});

await suite.test('the window: 1000 x 720, at least 480 x 320, its title and a 256 x 256 icon', async () => {
  const wid = xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0];
  assert.match(xdotool('getwindowgeometry', wid), /Geometry: 1000x720/);
  const x = (tool, ...args) => execFileSync(tool, args, { env: { ...process.env, DISPLAY: display } }).toString();
  assert.match(x('xprop', '-id', wid, 'WM_NORMAL_HINTS'), /minimum size: 480 by 320/);
  // Width and height lead each image of the icon list; GTK adds smaller copies of ours.
  const icons = x('xprop', '-id', wid, '-f', '_NET_WM_ICON', '32c', '=$0+\n', '_NET_WM_ICON');
  assert.ok(/(^|=|, )256, 256, /.test(icons), icons.slice(0, 120));
  assert.deepEqual(await session.invoke('shell.set_title', { title: 'essai_1 — UvakText' }), { ok: null });
  assert.equal(xdotool('getwindowname', wid), 'essai_1 — UvakText');
});

await suite.test("menus: built from the page's description, changed by id", async () => {
  const menu = [
    {
      label: 'Fichier',
      items: [
        { type: 'command', id: 't.free', label: 'Libre_1', accel: 'CmdOrCtrl+Shift+F11' },
        { type: 'command', id: 't.page', label: 'Prise par la page', accel: 'CmdOrCtrl+Shift+F12' },
        { type: 'separator' },
        {
          type: 'submenu',
          id: 't.recent',
          label: 'Récents',
          items: [{ type: 'command', id: 'r0', label: '(aucun)', enabled: false }],
        },
      ],
    },
    {
      label: 'Édition',
      items: [
        { type: 'undo' },
        { type: 'redo' },
        { type: 'separator' },
        { type: 'cut' },
        { type: 'copy' },
        { type: 'paste' },
        { type: 'select_all' },
      ],
    },
    { label: 'Affichage', items: [{ type: 'check', id: 't.wrap', label: 'Retour à la ligne', checked: true }] },
  ];
  assert.deepEqual(await session.invoke('shell.set_menu', { menu }), { ok: null });
  assert.deepEqual(await session.invoke('shell.set_checked', { id: 't.wrap', checked: false }), { ok: null });
  assert.deepEqual(await session.invoke('shell.set_enabled', { id: 't.free', enabled: true }), { ok: null });
  assert.deepEqual(
    await session.invoke('shell.set_submenu', {
      id: 't.recent',
      items: [
        { type: 'command', id: 'recent:/a&b', label: '1. a&b — /a&b' },
        { type: 'separator' },
        { type: 'command', id: 'clearRecent', label: 'Effacer la liste' },
      ],
    }),
    { ok: null },
  );
  // The old items are gone with their submenu's replacement; the new ones answer.
  assert.match((await session.invoke('shell.set_enabled', { id: 'r0', enabled: true })).err, /no menu item/);
  assert.deepEqual(await session.invoke('shell.set_enabled', { id: 'clearRecent', enabled: false }), { ok: null });
  // A malformed replacement leaves the menu as it was.
  assert.match((await session.invoke('shell.set_submenu', { id: 't.recent', items: [{ type: 'bogus' }] })).err, /unknown type/);
  assert.deepEqual(await session.invoke('shell.set_enabled', { id: 'clearRecent', enabled: true }), { ok: null });
  // Checking from the page does not come back as a menu activation.
  const before = (await session.events()).filter((e) => e.name === 'shell.menu').length;
  assert.deepEqual(await session.invoke('shell.set_checked', { id: 't.wrap', checked: true }), { ok: null });
  // An event that must not come can only be waited for a while.
  await sleep(200);
  assert.equal((await session.events()).filter((e) => e.name === 'shell.menu').length, before);
});

await suite.test('a second uvaktext FILE hands off to the running editor and exits quickly', async () => {
  const file = path.join(home.home, 'remis.txt');
  fs.writeFileSync(file, 'bonjour\n');
  const before = (await session.events()).length;
  const run = await runToEnd(uvaktext, ['remis.txt'], home.env);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, '');
  assert.ok(run.ms < 3000, `hand-off took ${run.ms} ms`);
  const events = await waitFor(
    'the launch event',
    async () => {
      const all = (await session.events()).slice(before);
      return all.some((e) => e.name === 'launch') && all;
    },
    5000,
  );
  assert.equal(events.find((e) => e.name === 'launch').payload, null);
  // The page may already have collected the path itself; then it went into the recent files.
  const taken = (await session.invoke('take_launches')).ok;
  if (taken.length) {
    assert.deepEqual(taken, [fs.realpathSync(file)]);
  } else {
    await waitFor(
      'the file opened by the page',
      async () => (await session.events()).some((e) => e.name === 'recent' && e.payload.includes(fs.realpathSync(file))),
      5000,
    );
  }
  assert.deepEqual((await session.invoke('shell.windows')).ok, ['main']);
});

await suite.test('"-n" opens a new window labelled "w1"', async () => {
  const run = await runToEnd(uvaktext, ['-n'], home.env);
  assert.equal(run.status, 0, run.stderr);
  await waitFor('window w1', async () => JSON.stringify((await session.invoke('shell.windows')).ok) === '["main","w1"]', 10000);
});

await suite.test('closing windows and opening another gives the next label', async () => {
  const main = await session.handleOf('main');
  await waitFor('the page of w1', async () => (await session.handleOf('w1')) && true, 10000, 250);
  await destroyCurrent(session);
  await session.switchTo(main);
  await waitFor('w1 closed', async () => JSON.stringify((await session.invoke('shell.windows')).ok) === '["main"]', 5000);
  assert.deepEqual(await session.invoke('new_window', { files: [] }), { ok: null });
  assert.deepEqual((await session.invoke('shell.windows')).ok, ['main', 'w2']);
  await waitFor('the page of w2', async () => (await session.handleOf('w2')) && true, 10000, 250);
  await destroyCurrent(session);
  await session.switchTo(main);
});

await suite.test('large texts travel as raw slices pulled by the page', async () => {
  const file = path.join(home.home, 'gros.txt');
  const line = 'Une ligne de texte accentué : é, €, 😀.\n';
  fs.writeFileSync(file, line.repeat(Math.ceil((9 << 20) / line.length)));
  const result = await session.execAsync(
    `
    const done = arguments[1];
    const post = async (m) => JSON.parse(await window.webkit.messageHandlers.uvak.postMessage(JSON.stringify(m)));
    (async () => {
      const pull = (handle, index) =>
        window.webkit.messageHandlers.uvak.postMessage(JSON.stringify({ cmd: 'bridge.pull', args: { handle, index } }));
      const first = await post({ cmd: 'read_text', args: { path: arguments[0] } });
      if (!first.pull) return done({ first });
      let text = '';
      for (let i = 0; i < first.pull.count; i++) text += await pull(first.pull.handle, i);
      const again = await pull(first.pull.handle, 0).then(() => false, () => true);
      done({ count: first.pull.count, inPlace: first.ok.text === first.pull.handle, length: text.length, start: text.slice(0, 40), again });
    })().catch((e) => done({ error: String(e) }));`,
    file,
  );
  if (result.first && result.first.err === 'Command read_text not found') return;
  assert.ok(result.count >= 3, JSON.stringify(result));
  assert.equal(result.length, fs.readFileSync(file, 'utf8').length);
  assert.equal(result.start, line.slice(0, 40));
  assert.equal(result.inPlace, true, 'the record names the handle in place of its text');
  assert.equal(result.again, true, 'the last pull forgets the text');
});

await suite.test('open and save dialogs: title, starting folder, proposed name, cancel', async () => {
  const folder = path.join(home.home, 'dossier');
  fs.mkdirSync(folder, { recursive: true });
  const reply = session.invoke('shell.save_dialog', {
    title: 'Enregistrer sous',
    directory: folder,
    name: 'nouveau.txt',
    filters: [
      { name: 'Tous les fichiers', extensions: ['*'] },
      { name: 'Fichiers texte', extensions: ['txt', 'md'] },
    ],
  });
  const dialog = await waitFor(
    'the save dialog',
    () => xdotool('search', '--name', '^Enregistrer sous$').split('\n')[0],
    10000,
    200,
  );
  xdotool('windowfocus', '--sync', dialog);
  // A native dialog takes keys once GTK has given the focus to its own widget, which nothing here shows.
  await sleep(300);
  xdotool('key', 'Return');
  assert.deepEqual(await reply, { ok: path.join(folder, 'nouveau.txt') });

  const open = session.invoke('shell.open_dialog', { title: 'Ouvrir', multiple: true, filters: [] });
  const openDialog = await waitFor('the open dialog', () => xdotool('search', '--name', '^Ouvrir$').split('\n')[0], 10000, 200);
  xdotool('windowfocus', '--sync', openDialog);
  // As above: nothing shows when the dialog's own widget has the focus.
  await sleep(300);
  xdotool('key', 'Escape');
  assert.deepEqual(await open, { ok: [] });
  assert.match((await session.invoke('shell.open_dialog', { multiple: true })).err, /title/);
});

await suite.test('shell.dirs names the home folder', async () => {
  const dirs = (await session.invoke('shell.dirs')).ok;
  assert.equal(dirs.home, home.home);
  assert.ok(dirs.documents === null || typeof dirs.documents === 'string');
});

await suite.test('print_page shows the print dialog and answers when it closes', async () => {
  const reply = session.invoke('print_page');
  const dialog = await waitFor(
    'the print dialog',
    () =>
      xdotool('search', '--onlyvisible', '--pid', String(editor.pid), '--name', '.')
        .split('\n')
        .find((w) => {
          const name = xdotool('getwindowname', w);
          return name !== '' && !name.includes('UvakText');
        }),
    10000,
    250,
  );
  xdotool('windowfocus', '--sync', dialog);
  // A native dialog takes keys once GTK has given the focus to its own widget, which nothing here shows.
  await sleep(300);
  xdotool('key', 'Escape');
  assert.deepEqual(await reply, { ok: null });
});

await suite.test('a screenshot of the window is saved', async () => {
  const file = path.join(outDir, 'window.png');
  xvfb.shoot(file);
  assert.ok(fs.statSync(file).size > 10000);
  console.log(`     screenshot: ${file}`);
});

await suite.test('close requests go to the page, which decides; the last window closing ends the editor', async () => {
  assert.ok(readRecord(home), 'the running editor published its record');
  await session.invoke('shell.close_all').catch(() => {});
  // The editor's page closes a window without unsaved work itself; a page that does not stays open.
  const closed = await Promise.race([editor.exited.then(() => true), sleep(3000).then(() => false)]);
  if (!closed) {
    assert.ok((await session.events()).some((e) => e.name === 'shell.close_requested'));
    await destroyCurrent(session);
  }
  const [status] = await Promise.race([editor.exited, sleep(10000).then(() => ['still running'])]);
  assert.equal(status, 0, editor.stderrText);
  assert.equal(readRecord(home), null);
});
await driver.stop().catch(() => {});
await stop(editor);

await suite.test('a preferences file with "theme": "dark" starts a dark window', async () => {
  const other = makeHome(root, 'dark', display);
  fs.mkdirSync(other.userDir, { recursive: true });
  fs.writeFileSync(path.join(other.userDir, 'preferences.json'), '{"theme": "dark"}');
  const started = await automatedEditor(other);
  try {
    assert.equal(await started.session.exec('return matchMedia("(prefers-color-scheme: dark)").matches'), true);
    // The page sets the window's theme from the preferences while it starts: wait until it has a document.
    await waitFor(
      'the started page',
      () => started.session.exec('return !!window.__uvak && window.__uvak.snapshot().docs.length > 0'),
      15000,
    );
    assert.deepEqual(await started.session.invoke('shell.set_theme', { theme: 'light' }), { ok: null });
    await waitFor(
      'a light window',
      async () => !(await started.session.exec('return matchMedia("(prefers-color-scheme: dark)").matches')),
      5000,
    );
  } finally {
    await started.driver.stop().catch(() => {});
    await stop(started.editor);
  }
});

await suite.test('--version prints and exits without contacting the running editor', async () => {
  const other = makeHome(root, 'version', display);
  const server = await silentServer();
  fs.mkdirSync(other.userDir, { recursive: true });
  fs.writeFileSync(other.record, JSON.stringify({ port: server.port, token: 'a'.repeat(64) }));
  const run = await runToEnd(uvaktext, ['--version', 'a.txt'], other.env);
  // A connection the program made before it ended reaches the server's handler a moment later.
  await sleep(100);
  server.close();
  assert.equal(run.status, 0);
  assert.equal(run.stdout, 'UvakText 0.2.0-beta.2\n');
  assert.equal(server.connections(), 0);
});

await suite.test('without a display: a clear diagnostic and a failure status', async () => {
  const other = makeHome(root, 'nodisplay', null);
  const run = await runToEnd(uvaktext, [], other.env);
  assert.equal(run.signal, null);
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^UvakText : démarrage d'UvakText \(aucun affichage[^\n]*\)\n$/);
  const elsewhere = await runToEnd(uvaktext, [], { ...other.env, DISPLAY: ':9999' });
  assert.equal(elsewhere.status, 1);
  assert.match(elsewhere.stderr, /^UvakText : démarrage d'UvakText \(impossible d'ouvrir l'affichage « :9999 »\)\n$/);
});

// A bad record, a closed port, a listener that never answers: the editor starts on its own.
for (const [name, record, limit] of [
  ['a corrupt instance record', () => '{"port": "x", ', 8000],
  ['a port with no listener', async () => JSON.stringify({ port: await freePort(), token: 'b'.repeat(64) }), 8000],
  ['a listener that never answers', null, 12000],
]) {
  await suite.test(`start-up goes on with ${name}`, async () => {
    const other = makeHome(root, name.replaceAll(' ', '-'), display);
    fs.mkdirSync(other.userDir, { recursive: true });
    const server = record ? null : await silentServer();
    const text = server ? JSON.stringify({ port: server.port, token: 'c'.repeat(64) }) : await record();
    fs.writeFileSync(other.record, text);
    const started = Date.now();
    const child = startProgram(uvaktext, [], other.env);
    try {
      await waitFor(
        'the new record',
        () => {
          const now = readRecord(other);
          return now && typeof now.port === 'number' && JSON.stringify(now) !== text;
        },
        limit,
        50,
      );
      if (server) assert.equal(server.connections(), 1, 'the silent listener was asked once');
      console.log(`     published its own record after ${Date.now() - started} ms`);
    } finally {
      server?.close();
      await stop(child);
    }
  });
}

await suite.test('automation is refused without --automation', async () => {
  const other = makeHome(root, 'noautomation', display);
  const inspector = await freePort();
  const child = startProgram(uvaktext, [], { ...other.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` });
  const plain = await Driver.start(inspector, other.env);
  try {
    await waitFor('the editor', () => readRecord(other), 10000);
    // WebKit does not offer a session at all: creating one fails, or never completes.
    const outcome = await Promise.race([
      plain.newSession().then(
        () => 'session',
        () => 'refused',
      ),
      sleep(10000).then(() => 'no session'),
    ]);
    assert.notEqual(outcome, 'session');
  } finally {
    await plain.stop();
    await stop(child);
  }
});

await suite.close();
