// Typing in a 150,000-character plain-text document while the stand-in checker is working on it: the
// longest main-thread task during the typing, against the same typing with checking off in the same
// run; and how many times the text was sent for a number of pauses in the typing.
import path from 'node:path';
import { checkerCalls, installChecker } from '../tests/checker/install.mjs';
import { launchBrowser, openPage } from '../tests/browser/harness.mjs';

const LENGTH = 150_000;
const ROUNDS = 4;
const KEYS = 15;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const line = "Une fote dans un paragraphe de texte ordinaire, que l'on corrige en tapant au clavier.\n";
const text = line.repeat(Math.ceil(LENGTH / line.length)).slice(0, LENGTH);

const browser = await launchBrowser();
try {
  const t = await openPage(browser);
  try {
    const home = path.join(t.dir, 'home');
    const calls = async () => (await checkerCalls(home)).length;
    // Every answer takes 1.5 s, so that typing always meets a check under way.
    await installChecker(home, {
      delay_ms: 1500,
      words: { fote: [{ category: 'Spelling', message: 'Mot inconnu', rule_id: 'ORTH', suggestions: ['faute'] }] },
    });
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
      if (whileChecking) {
        const before = await calls();
        for (const end = Date.now() + 10000; (await calls()) === before && Date.now() < end;) await sleep(20);
      }
      await t.page.evaluate(() => (window.__longest = 0));
      for (let k = 0; k < KEYS; k++) {
        await t.page.keyboard.type(k % 5 === 4 ? ' ' : 'e');
        await sleep(80);
      }
      const longest = await t.page.evaluate(() => window.__longest);
      await sleep(1000);
      return longest;
    }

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

    if (process.env.UVAK_BENCH_DETAIL) console.log({ checking, off });
    const ours = Math.max(...checking);
    const base = Math.max(...off);
    console.log(
      `page_grammar_longest_task_typing_150k: ${ours.toFixed(1)} ms (ratio ${(ours / base).toFixed(2)} against checking off, goal ≤ 1.5)`,
    );
    console.log(`page_grammar_longest_task_typing_150k_baseline_off: ${base.toFixed(1)} ms`);
    // Each round ends with one pause; the text before the first round was sent in the pause before it.
    console.log(`page_grammar_checks_per_pause: ${(sent / ROUNDS).toFixed(2)} (${sent} checks for ${ROUNDS} pauses, goal ≤ 1)`);
  } finally {
    await t.close();
  }
} finally {
  await browser.close();
}
