// One Chromium for a suite, one test server (with its own uvaktext-headless and per-user folder) per page.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { removeFolder, temporaryFolder } from '../support/folders.mjs';
import { eventually, sleep } from '../support/wait.mjs';
import { startServer } from './server.mjs';

export { eventually, sleep };

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
// playwright-core is one of the page's development packages.
const { chromium } = createRequire(path.join(root, 'editor/ui/package.json'))('playwright-core');
export const dist = process.env.UVAK_UI_DIST ?? path.join(root, 'editor/ui/dist');
export const headless = process.env.UVAK_HEADLESS ?? path.join(root, 'build/bin/uvaktext-headless');

export const chromiumFlags = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser() {
  const profile = temporaryFolder('uvak-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.UVAK_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    viewport: { width: 1100, height: 700 },
    locale: 'fr-CA',
  });
  return {
    context,
    async close() {
      await context.close();
      await removeFolder(profile);
    },
  };
}

/**
 * A fresh page on a fresh server. Resolves { page, server, dir, shell, close, ... } with helpers to read
 * the page's state and to send menu commands as the shell does. `prepare` acts on the page before it
 * loads (routes); `started` is what is waited for in the page instead of its whole start-up.
 */
export async function openPage(
  browser,
  { colorScheme = 'light', home: keptHome, prepare, started = () => window.__uvak?.snapshot().ready } = {},
) {
  const dir = temporaryFolder('uvak-page-');
  // A home given by the caller outlives the page: the next page starts where this one stopped.
  const home = keptHome ?? path.join(dir, 'home');
  const files = path.join(dir, 'files');
  await mkdir(path.join(home, 'Documents'), { recursive: true });
  await mkdir(files, { recursive: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CONFIG_DIRS: path.join(home, 'xdg'),
    LANG: 'C.UTF-8',
  };
  const server = await startServer({ dist, headless, env, dirs: { documents: path.join(home, 'Documents'), home } });
  const page = await browser.context.newPage();
  await page.emulateMedia({ colorScheme });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await prepare?.(page);
  // A machine busy with other suites can take a while to start a page: a slow start is not a failure.
  await page.goto(server.url, { timeout: 90000 });
  await page.waitForFunction(started, null, { timeout: 90000 });

  const state = () => page.evaluate(() => window.__uvak.snapshot());

  return {
    page,
    server,
    shell: server.shell,
    dir,
    files,
    errors,
    state,
    /** A command as the native menu sends it. */
    menu: (id) => server.emit('shell.menu', id),
    /** A command as the native menu sends it; resolves once the page has taken it: run, or dropped as a
     * repeat or under a dialog. A command that runs on has made its first calls by then. */
    async menuTaken(id) {
      const before = (await state()).events['shell.menu'] ?? 0;
      server.emit('shell.menu', id);
      return this.until((s) => (s.events['shell.menu'] ?? 0) > before, `the page taking ${id}`);
    },
    /** Moves the page's clock past the repeat window: the next command is never taken for a repeat. */
    pastRepeatWindow: () => page.evaluate(() => window.__uvak.passRepeatWindow()),
    /** Waits until the page's state satisfies a predicate. */
    until: (predicate, what = 'condition', timeout = 10000) =>
      eventually(state, predicate, what, { timeout, show: (s) => JSON.stringify(s).slice(0, 600) }),
    /** Waits until the page has called `cmd` more than `before` times and every call has had its answer. */
    answered(cmd, before = 0) {
      return this.until((s) => (s.calls[cmd] ?? 0) > before && s.answered[cmd] === s.calls[cmd], `the answers to ${cmd}`);
    },
    async dialog(title) {
      const box = page.locator('.modal');
      await box.locator('h2', { hasText: title }).waitFor();
      return box;
    },
    async close() {
      await page.close();
      await server.close();
      await removeFolder(dir);
    },
  };
}

/** Opens a path through the open dialog, as the user does (never twice within the repeat window). */
export async function openThroughDialog(t, file) {
  await t.pastRepeatWindow();
  t.shell.openAnswers.push([file]);
  t.menu('open');
}

export async function typeInEditor(t, text) {
  await t.page.locator('.editor-host:not([hidden]) .cm-content').click();
  await t.page.keyboard.press('Control+End');
  await t.page.keyboard.type(text);
}

/** Titles are fire-and-forget calls: wait for the last one to arrive. */
export async function title(t, expected) {
  await t.until(() => t.shell.title === expected, `title ${expected}`).catch(() => {});
  assert.equal(t.shell.title, expected);
}

/** Runs a test body on a fresh page and closes it whatever happens. */
export async function withPage(browser, body, options) {
  const t = await openPage(browser, options);
  try {
    await body(t);
  } finally {
    await t.close();
  }
}

/**
 * One Chromium for the suite of the calling file, launched before its tests and closed after them: gives
 * `withPage` on that browser, and `openPage` for tests that need a second page at once.
 */
export function browserSuite() {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  return {
    withPage: (body, options) => withPage(browser, body, options),
    openPage: (options) => openPage(browser, options),
  };
}
