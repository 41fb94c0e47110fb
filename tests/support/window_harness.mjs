// What the window tests need around the editor: a private X server, a private home, the editor
// started with a WebKit inspector port, and a small WebDriver client for WebKitWebDriver.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { removeFolder, temporaryFolder } from './folders.mjs';
import { adopt, startProgram, stop } from './processes.mjs';
import { eventually, sleep } from './wait.mjs';

export { sleep };

/** Waits until `probe` answers a true value and answers it; a probe that throws has not succeeded yet. */
export const waitFor = (what, probe, timeout = 10000, every = 100) =>
  eventually(probe, Boolean, what, { timeout, every, retry: true });

// Xvfb picks a free display itself and writes its number on descriptor 3.
export async function startXvfb() {
  const xvfb = adopt(
    spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    }),
  );
  let text = '';
  for await (const chunk of xvfb.stdio[3]) {
    text += chunk;
    if (text.includes('\n')) break;
  }
  const display = `:${text.trim()}`;
  const env = { ...process.env, DISPLAY: display };
  // xdotool on this server, answering what it printed; its complaints stay out of the suite's output.
  const xdotool = (...args) =>
    execFileSync('xdotool', args, { env, stdio: ['ignore', 'pipe', 'pipe'] })
      .toString()
      .trim();
  // A screenshot of the whole screen, or of one window, into `file` (PNG).
  const shoot = (file, window = 'root') => execFileSync('import', ['-window', window, file], { env });
  return { process: xvfb, display, env, xdotool, shoot };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A home of its own for one editor: HOME and XDG_* inside a temporary folder (the system's
// configuration folders too, so that a checker installed on the machine stays out of the tests).
export function makeHome(root, name, display) {
  const home = path.join(root, name);
  const runtime = path.join(home, 'run');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CONFIG_DIRS: path.join(home, 'xdg'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_RUNTIME_DIR: runtime,
    LANG: 'C.UTF-8',
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
  };
  if (display) env.DISPLAY = display;
  const userDir = path.join(env.XDG_CONFIG_HOME, 'ca.evrane.uvaktext');
  return { home, env, userDir, record: path.join(userDir, 'instance.json') };
}

export class Driver {
  static async start(targetPort, env) {
    const port = await freePort();
    const driver = new Driver();
    driver.base = `http://127.0.0.1:${port}`;
    driver.process = adopt(
      spawn('WebKitWebDriver', [`--port=${port}`, `--target=127.0.0.1:${targetPort}`], {
        env,
        stdio: ['ignore', 'ignore', 'ignore'],
      }),
    );
    await waitFor('WebKitWebDriver', async () => (await fetch(`${driver.base}/status`)).ok, 10000);
    return driver;
  }

  async request(method, url, body) {
    const response = await fetch(this.base + url, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) {
      const error = new Error(`${method} ${url}: ${json.value?.error} ${json.value?.message}`);
      error.webdriver = json.value;
      throw error;
    }
    return json.value;
  }

  async newSession() {
    const value = await this.request('POST', '/session', { capabilities: { alwaysMatch: {} } });
    return new Session(this, value.sessionId);
  }

  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    this.process.kill('SIGTERM');
    await once(this.process, 'exit');
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  cmd(method, url, body) {
    return this.driver.request(method, `/session/${this.id}${url}`, body);
  }

  exec(script, ...args) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  execAsync(script, ...args) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  // One message through the real bridge of the current window; answers the parsed reply.
  async post(message) {
    const text = await this.execAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.uvak.postMessage(arguments[0]).then(done, (e) => done(JSON.stringify({ rejected: String(e) })));`,
      typeof message === 'string' ? message : JSON.stringify(message),
    );
    return JSON.parse(text);
  }

  invoke(cmd, args = {}) {
    return this.post({ cmd, args });
  }

  // Resolves once the page has drawn two more frames: what it shows is on the screen for a screenshot.
  painted() {
    return this.execAsync(
      'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));',
    );
  }

  // Waits until the editor's text area has the keyboard focus, so that the keys sent next reach it.
  focused(timeout = 5000) {
    return waitFor(
      'the editor focused',
      () => this.exec("return document.hasFocus() && !!document.activeElement?.classList.contains('cm-content')"),
      timeout,
      20,
    );
  }

  handles() {
    return this.cmd('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.cmd('POST', '/window', { handle });
  }

  // The handle of the window with that label, by asking each page.
  async handleOf(label) {
    for (const handle of await this.handles()) {
      await this.switchTo(handle);
      if ((await this.invoke('shell.label')).ok === label) return handle;
    }
    throw new Error(`no window labelled ${label}`);
  }

  // Records every event the shell delivers to this page, beside whatever the page does with it.
  recordEvents() {
    return this.exec(`
      if (!window.__testEvents) {
        window.__testEvents = [];
        const deliver = window.__uvak_event;
        window.__uvak_event = (name, payload) => {
          window.__testEvents.push({ name, payload: JSON.parse(payload) });
          return deliver && deliver(name, payload);
        };
      }`);
  }

  events() {
    return this.exec('return window.__testEvents || [];');
  }

  // Fills the editor's open search panel, each field committed as the panel takes a user's typing; a
  // true `caseSensitive` ticks the case box.
  fillSearch({ search, replace, caseSensitive = false }) {
    return this.exec(
      `const [search, replace, caseSensitive] = arguments;
       const set = (name, value) => {
         const input = document.querySelector('.cm-search input[name=' + name + ']');
         input.value = value;
         input.dispatchEvent(new Event('change'));
       };
       set('search', search);
       set('replace', replace);
       const box = document.querySelector('.cm-search input[name=case]');
       if (box.checked !== caseSensitive) box.click();`,
      search,
      replace,
      caseSensitive,
    );
  }
}

export const tempRoot = () => temporaryFolder('uvak-window-');

/** The suite's two arguments, the program and a folder for its screenshots (made if missing); usage otherwise. */
export function suiteArguments(script) {
  const [program, outDir] = process.argv.slice(2).map((a) => a && path.resolve(a));
  if (!program || !outDir) {
    console.error(`usage: node ${path.basename(script)} UVAKTEXT OUTPUT_DIR`);
    process.exit(2);
  }
  fs.mkdirSync(outDir, { recursive: true });
  return { uvaktext: program, outDir };
}

/** The editor started for WebDriver with `args`, `env` added to the home's, and the driver attached to it. */
export async function startAutomated(program, home, args = [], env = {}) {
  const inspector = await freePort();
  const editor = startProgram(program, ['--automation', ...args], {
    ...home.env,
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
    ...env,
  });
  const driver = await Driver.start(inspector, home.env);
  return { editor, driver };
}

/** The id of the editor's window on `xvfb`, once the window is shown. */
export const editorWindow = (xvfb, editor, timeout = 15000) =>
  waitFor(
    'the window',
    async () => xvfb.xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0] || null,
    timeout,
  );

/**
 * The real pointer over the page of window `wid`: `at(selector, text)` is the centre of the first
 * element matching the selector (and whose text is `text`, when given) in the window's coordinates;
 * `move` and `click` take the pointer there, `away` to an empty place of the page.
 */
export async function pagePointer(session, xdotool, wid) {
  // The menu bar sits above the page: the page's coordinates start where the window's height ends.
  const windowHeight = Number(/Geometry: \d+x(\d+)/.exec(xdotool('getwindowgeometry', wid))[1]);
  const pageTop = windowHeight - (await session.exec('return window.innerHeight'));
  const at = async (selector, text) => {
    const [x, y] = await session.exec(
      `const e = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.textContent === arguments[1]);
       const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
      selector,
      text ?? null,
    );
    return [x, y + pageTop];
  };
  const move = async (selector, text) => xdotool('mousemove', '--window', wid, ...(await at(selector, text)).map(String));
  const click = async (selector, text) => {
    await move(selector, text);
    xdotool('click', '1');
  };
  const away = () => xdotool('mousemove', '--window', wid, '5', String(pageTop + 400));
  return { pageTop, at, move, click, away };
}

/** A WebDriver session on the editor's page, once the page has loaded. */
export async function pageSession(driver) {
  const session = await waitFor('a WebDriver session', () => driver.newSession(), 15000, 250);
  await waitFor('the page', async () => (await session.exec('return document.readyState')) === 'complete', 15000);
  return session;
}

/** Stops what a suite started: the driver, the editor, the display, and removes its temporary folder. */
export async function tearDown({ driver, editor, xvfb, root }) {
  await driver.stop().catch(() => {});
  await stop(editor);
  xvfb.process.kill('SIGTERM');
  await removeFolder(root);
}

/**
 * What every window suite opens with: its arguments, a temporary root with the home "main" in it and a
 * private X server. Its cases are counted by `test` (or `pass` after a step that checked itself), and
 * `close` ends the suite: it runs the body, if any, counts an error it throws as a failure, stops the
 * editor last started by `start`, its driver, the server and the root whatever happened, prints the tally
 * and exits with it.
 */
export async function openSuite(script) {
  const { uvaktext, outDir } = suiteArguments(script);
  const root = tempRoot();
  const xvfb = await startXvfb();
  const home = makeHome(root, 'main', xvfb.display);
  let running = null;
  const suite = {
    uvaktext,
    outDir,
    root,
    xvfb,
    xdotool: xvfb.xdotool,
    home,
    passed: 0,
    failed: 0,
    async start(args = [], env = {}, on = home) {
      running = await startAutomated(uvaktext, on, args, env);
      return running;
    },
    pass(name) {
      console.log(`ok   ${name}`);
      suite.passed++;
    },
    fail(name, error) {
      console.log(`FAIL ${name}: ${error.stack || error}\n${running?.editor.stderrText.slice(-2000) ?? ''}`);
      suite.failed++;
    },
    async test(name, body) {
      const started = Date.now();
      try {
        await body();
        suite.pass(`${name} (${Date.now() - started} ms)`);
      } catch (error) {
        suite.fail(name, error);
      }
    },
    async close(name, body = async () => {}) {
      try {
        await body();
      } catch (error) {
        suite.fail(name, error);
      } finally {
        if (running) await tearDown({ ...running, xvfb, root });
        else {
          xvfb.process.kill('SIGTERM');
          await removeFolder(root);
        }
      }
      console.log(`${suite.passed} passed, ${suite.failed} failed`);
      process.exit(suite.failed ? 1 : 0);
    },
  };
  return suite;
}
