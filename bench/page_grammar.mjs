// Typing in a 150,000-character plain-text document while the stand-in checker is working on it: the
// longest main-thread task during the typing, against the same typing with checking off in the same
// run; and how many times the text was sent for a number of pauses in the typing. Then the same typing
// with the real French checker of the build (thousands of remarks for this text), when it is there.
import fs from 'node:fs';
import path from 'node:path';
import { checkerCalls, installChecker } from '../tests/checker/install.mjs';
import { launchBrowser, openPage } from '../tests/browser/harness.mjs';

const LENGTH = 150_000;
const ROUNDS = 4;
const KEYS = 15;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const line = "Une fote dans un paragraphe de texte ordinaire, que l'on corrige en tapant au clavier.\n";
const text = line.repeat(Math.ceil(LENGTH / line.length)).slice(0, LENGTH);

// The build's checker, beside its shell module (lib/uvaktext, or lib/<multiarch>/uvaktext for /usr).
const libDir = path.resolve(path.dirname(process.env.UVAK_HEADLESS ?? ''), '../lib');
const realChecker = [
  path.join(libDir, 'uvaktext'),
  ...(fs.existsSync(libDir) ? fs.readdirSync(libDir).map((d) => path.join(libDir, d, 'uvaktext')) : []),
]
  .map((d) => path.join(d, 'uvaktext-checker'))
  .find((f) => fs.existsSync(f));

const browser = await launchBrowser();
try {
  await measure('page_grammar', false);
  if (realChecker) await measure('page_grammar_real_checker', true);
  else console.log('# page_grammar_real_checker: no checker in the build, skipped');
} finally {
  await browser.close();
}

async function measure(name, real) {
  const t = await openPage(browser);
  try {
    const home = path.join(t.dir, 'home');
    const calls = async () => (await checkerCalls(home)).length;
    // Every answer of the stand-in takes 1.5 s, so that typing always meets a check under way; the real
    // checker takes about as long on this text.
    await installChecker(
      home,
      real
        ? { cli: realChecker, version: 'Grammalecte' }
        : {
            delay_ms: 1500,
            words: { fote: [{ category: 'Spelling', message: 'Mot inconnu', rule_id: 'ORTH', suggestions: ['faute'] }] },
          },
    );
    t.server.emit('shell.focus', true);
    await t.until((s) => s.docs[0]?.spell === 'qc', 'checking on');
    await t.page.evaluate((text) => {
      const view = window.__uvak.editor();
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    }, text);
    await t.page.locator('.editor-host:not([hidden]) .cm-content').click();
    await t.page.keyboard.press('Control+End');

    // A loop of zero-delay tasks: the largest gap between two of them is the longest task in between.
    await t.page.evaluate(() => {
      const channel = new MessageChannel();
      let last = performance.now();
      window.__longest = 0;
      channel.port1.onmessage = () => {
        const now = performance.now();
        window.__longest = Math.max(window.__longest, now - last);
        last = now;
        channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
    });

    async function typeRound(whileChecking) {
      if (whileChecking && !real) {
        const before = await calls();
        for (const end = Date.now() + 10000; (await calls()) === before && Date.now() < end;) await sleep(20);
      }
      await t.page.evaluate(() => (window.__longest = 0));
      for (let k = 0; k < KEYS; k++) {
        await t.page.keyboard.type(k % 5 === 4 ? ' ' : 'e');
        await sleep(80);
      }
      // With the real checker the pause after the typing counts too: its answer arrives and its
      // remarks are drawn then.
      if (real) await sleep(4000);
      const longest = await t.page.evaluate(() => window.__longest);
      await sleep(1000);
      return longest;
    }

    // The real checker's first answer, so that its remarks are on the page while typing.
    if (real) await t.page.waitForFunction(() => document.querySelectorAll('.cm-lintRange').length > 0, null, { timeout: 20000 });
    await sleep(1000);
    const sentBefore = await calls();
    const checking = [];
    for (let r = 0; r < ROUNDS; r++) checking.push(await typeRound(true));
    await sleep(2500);
    const sent = (await calls()) - sentBefore;

    await t.page.evaluate(() => window.__uvak.run('spelling'));
    await t.until((s) => s.docs[0].spell === 'off', 'checking off');
    const off = [];
    for (let r = 0; r < ROUNDS; r++) off.push(await typeRound(false));

    if (process.env.UVAK_BENCH_DETAIL) console.log({ checking, off, answered: (await t.state()).answered?.uvakcorrect_check });
    const ours = Math.max(...checking);
    const base = Math.max(...off);
    const goal = real ? 1.1 : 1.5;
    console.log(
      `${name}_longest_task_typing_150k: ${ours.toFixed(1)} ms (ratio ${(ours / base).toFixed(2)} against checking off, goal ≤ ${goal})`,
    );
    console.log(`${name}_longest_task_typing_150k_baseline_off: ${base.toFixed(1)} ms`);
    // Each round ends with one pause; the text before the first round was sent in the pause before it.
    if (!real)
      console.log(`${name}_checks_per_pause: ${(sent / ROUNDS).toFixed(2)} (${sent} checks for ${ROUNDS} pauses, goal ≤ 1)`);
  } finally {
    await t.close();
  }
}
