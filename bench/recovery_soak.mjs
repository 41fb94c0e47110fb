// The crash campaign of the recovery copies, part of `./uvak soak`: the whole editor, typed into by real
// keys in two documents (an untitled one and a 20 MiB file), is killed with SIGKILL at a random moment,
// KILLS times; after each kill it is started again, gives both documents back through its dialog, and
// each must hold exactly what had been typed at some moment, at most 2 s before the kill. Prints the
// worst loss; the exit status is 1 at the first fault.
//   node recovery_soak.mjs UVAKTEXT [KILLS]
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, pageSession, sleep, startAutomated, startXvfb, tempRoot, waitFor } from '../tests/support/window_harness.mjs';
import { stop } from '../tests/support/processes.mjs';

const [uvaktext, kills = '200'] = process.argv.slice(2);
const KILLS = Number(kills);
const LIMIT_MS = 2000;
const ROUND_MS = 240000;
const root = tempRoot();
const xvfb = await startXvfb();
process.on('exit', () => {
  xvfb.process.kill('SIGTERM');
  fs.rmSync(root, { recursive: true, force: true });
});
const { xdotool } = xvfb;
const home = makeHome(root, 'soak', xvfb.display);
const big = path.join(home.home, 'grand.txt');
{
  const line = 'Une ligne du grand fichier : Élise, Benoît et Gaëlle.\n';
  fs.writeFileSync(big, line.repeat(Math.ceil((20 * 1024 * 1024) / line.length)));
}
const bigText = fs.readFileSync(big, 'utf8');
const digest = `let h = 2166136261; for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619); return h >>> 0;`;
const bigDigest = new Function('t', digest)(bigText);

// What each document holds beyond its start, and when each of its characters was typed.
const typed = { untitled: { text: '', at: [] }, big: { text: '', at: [] } };
// Plain keys: xdotool types a letter outside the keyboard's map by remapping a key, which races with the next.
const alphabet = 'abcdefghijklmnopqrstuvwxyz ';

async function findDocs(session) {
  const s = await session.exec(
    'return window.__uvak.snapshot().docs.map((d) => ({ id: d.id, path: d.path, length: d.text.length }))',
  );
  return {
    untitled: s.find((d) => d.path === null && d.length > 0) ?? s.find((d) => d.path === null),
    big: s.find((d) => d.path === big),
  };
}

async function focusDoc(session, wid, doc) {
  await session.exec(`window.__uvak.run('tab.${doc.id}')`);
  await sleep(100);
  xdotool('mousemove', '--window', wid, '400', '300', 'click', '1');
  xdotool('key', 'ctrl+End');
}

// The editor started again and its page reached. A start that could not reach the display (the server
// refuses a connection now and then under load) is not the recovery's doing: it is counted and tried
// again; any other end of the editor before its page answers is a fault.
let refusedStarts = 0;
async function startEditor(args = []) {
  for (let attempt = 1; ; attempt++) {
    const started = await startAutomated(uvaktext, home, args);
    const ended = started.editor.exited.then(() => null);
    const session = await Promise.race([pageSession(started.driver), ended]);
    if (session) return { ...started, session };
    await started.driver.stop().catch(() => {});
    const text = started.editor.stderrText;
    if (attempt === 3 || !text.includes("impossible d'ouvrir l'affichage"))
      throw new Error(
        `the editor ended at start (${started.editor.exitCode ?? started.editor.signalCode}): ${text.slice(-1000)}`,
      );
    refusedStarts++;
  }
}

let worst = 0;
let losses = [];
let { editor, driver, session } = await startEditor([big]);
try {
  let wid = await waitFor(
    'the window',
    async () => xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0] || null,
    30000,
  );
  await waitFor('the large file', async () => (await findDocs(session)).big, 120000);
  xdotool('key', 'ctrl+n');
  await sleep(300);
  // A round that hangs (a call to a page that is gone never answers) ends the campaign with what is known.
  let watchdog = null;
  const guard = (round) => {
    clearTimeout(watchdog);
    watchdog = setTimeout(() => {
      console.error(
        `recovery soak: FAULT round ${round} did not finish in ${ROUND_MS / 1000} s; the editor ${editor.exitCode ?? editor.signalCode ?? 'still runs'}; its standard error: ${editor.stderrText.slice(-2000)}`,
      );
      process.exit(1);
    }, ROUND_MS);
    watchdog.unref();
  };
  for (let round = 1; round <= KILLS; round++) {
    guard(round);
    const docs = await findDocs(session);
    const lengths = { untitled: docs.untitled.length - typed.untitled.text.length, big: bigText.length };
    // The kill comes at a random moment of the typing, between two keys or while the page takes them in.
    let killed = 0;
    const victim = editor;
    const killer = setTimeout(
      () => {
        killed = Date.now();
        victim.kill('SIGKILL');
      },
      1500 + Math.random() * 3500,
    );
    let which = round % 2 ? 'untitled' : 'big';
    try {
      while (!killed) {
        await focusDoc(session, wid, docs[which]);
        const n = 3 + Math.floor(Math.random() * 12);
        const before = typed[which].text.length;
        for (let i = 0; i < n && !killed; i++) {
          const ch = alphabet[Math.floor(Math.random() * alphabet.length)];
          xdotool('type', '--delay', '0', ch);
          typed[which].text += ch;
          await sleep(Math.random() * 40);
        }
        // Keys are in the page once its text has them all: only then do they count as typed, and only
        // then may the focus move, so that no key of this burst lands in the other document.
        const want = lengths[which] + typed[which].text.length;
        const id = docs[which].id;
        await waitFor(
          'the keys in the page',
          async () =>
            killed ||
            (await session.exec(`return window.__uvak.snapshot().docs.find((d) => d.id === ${id}).text.length`)) === want,
          20000,
          100,
        );
        const at = killed || Date.now();
        while (typed[which].at.length < typed[which].text.length) typed[which].at.push(at);
        if (typed[which].at.length !== before + n && !killed) throw new Error(`round ${round}: keys lost on their way`);
        which = which === 'untitled' ? 'big' : 'untitled';
      }
    } catch (error) {
      if (!killed) throw error;
    }
    clearTimeout(killer);
    // Keys sent but not yet seen in the page when the kill came may be lost without a fault.
    for (const doc of Object.values(typed)) while (doc.at.length < doc.text.length) doc.at.push(killed);
    await victim.exited;
    await driver.stop().catch(() => {});

    ({ editor, driver, session } = await startEditor());
    wid = await waitFor(
      'the window',
      async () => xdotool('search', '--pid', String(editor.pid), '--onlyvisible', '--name', 'UvakText').split('\n')[0] || null,
      30000,
    );
    await waitFor(
      'the dialog',
      async () =>
        (await session.exec('return window.__uvak.snapshot().dialog?.title')) === 'Récupérer les documents non enregistrés ?',
      60000,
    );
    await session.exec(`[...document.querySelectorAll('.modal button')].find((b) => b.textContent === 'Récupérer').click();`);
    const back = await waitFor(
      'both documents',
      async () => {
        const d = await findDocs(session);
        return d.big && d.untitled && !(await session.exec('return !!window.__uvak.snapshot().dialog')) ? d : null;
      },
      120000,
    );
    for (const which of ['untitled', 'big']) {
      const offset = which === 'big' ? bigText.length : 0;
      const [head, tail] = await session.exec(
        `const d = window.__uvak.snapshot().docs.find((d) => d.id === ${back[which].id}); const t = d.text.slice(0, ${offset}); return [(() => { ${digest} })(), d.text.slice(${offset})];`,
      );
      if (which === 'big' && head !== bigDigest) throw new Error(`round ${round}: the large file's text before the keys changed`);
      const expected = typed[which];
      if (!expected.text.startsWith(tail))
        throw new Error(`round ${round}: ${which} holds text that was never typed: …${JSON.stringify(tail.slice(-40))}`);
      // The first key not given back was typed this long before the kill.
      const lost = tail.length < expected.text.length ? killed - expected.at[tail.length] : 0;
      if (tail.length < expected.text.length)
        console.log(`  round ${round}: ${which} gave back ${tail.length} of ${expected.text.length} characters, ${lost} ms lost`);
      if (lost > LIMIT_MS)
        throw new Error(
          `round ${round}: ${which} lost the keys of the last ${lost} ms (${tail.length} of ${expected.text.length} characters given back; keys typed ${expected.at.map((t) => t - killed).join(' ')} ms from the kill)`,
        );
      worst = Math.max(worst, lost);
      losses.push(lost);
      // The keys after what came back are gone: typing goes on from what is there.
      expected.text = tail;
      expected.at.length = tail.length;
    }
    if (round % 10 === 0 || round === KILLS)
      console.log(`recovery soak: ${round} kills, worst loss ${(worst / 1000).toFixed(2)} s`);
  }
  clearTimeout(watchdog);
  losses.sort((a, b) => a - b);
  console.log(
    `recovery soak: ${KILLS} SIGKILLs, every text given back was typed${refusedStarts ? ` (${refusedStarts} starts could not reach the display and were tried again)` : ''}; worst loss ${(worst / 1000).toFixed(2)} s, median ${(losses[Math.floor(losses.length / 2)] / 1000).toFixed(2)} s (limit ${LIMIT_MS / 1000} s)`,
  );
} catch (error) {
  console.error('recovery soak: FAULT', error.message);
  process.exitCode = 1;
} finally {
  await driver.stop().catch(() => {});
  await stop(editor);
}
