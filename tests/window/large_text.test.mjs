// A whole document of about 48 MiB in a real window: given on the command line, shown exactly (astral
// characters across every 4 MiB boundary, CRLF), typed into with real keys, saved with Ctrl+S and
// checked byte for byte on disk; then the bridge's refusals of handles seen from the page.
//   node large_text.test.mjs UVAKTEXT OUTPUT_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { largeText } from '../../tools/large_text.mjs';
import { editorWindow, openSuite, waitFor } from '../support/window_harness.mjs';

const suite = await openSuite(import.meta.filename);
const { uvaktext, outDir, root, xvfb, xdotool, home } = suite;

const MiB = 1024 * 1024;
const text = largeText(48 * MiB);
// A digest of the UTF-16 units, computed the same way in the page: the text never crosses WebDriver.
const digest = `let h = 2166136261; for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619); return [t.length, h >>> 0];`;
const expected = new Function('t', digest)(text);

const file = path.join(home.home, 'grand.txt');
fs.writeFileSync(file, text.replaceAll('\n', '\r\n'));

const { editor, driver } = await suite.start([file]);
await suite.close('a large text in a real window', async () => {
  const session = await waitFor('a WebDriver session', () => driver.newSession(), 15000, 250);
  const wid = await editorWindow(xvfb, editor);
  const title = `grand.txt (${path.dirname(file)}) — UvakText`;
  await waitFor('the large file', async () => xdotool('getwindowname', wid) === title, 120000, 250);
  const shown = await session.exec(`const t = window.__uvak.editor().state.doc.toString(); ${digest}`);
  assert.deepEqual(shown, expected, 'the text in the editor');

  xdotool('windowfocus', '--sync', wid);
  xdotool('mousemove', '--window', wid, '400', '200', 'click', '1');
  await session.focused();
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '30', 'fin');
  await waitFor('the modified mark', async () => xdotool('getwindowname', wid).startsWith('• '), 20000);
  xdotool('key', 'ctrl+s');
  const saved = Buffer.from((text + 'fin').replaceAll('\n', '\r\n'));
  await waitFor(
    'the saved file',
    async () => fs.statSync(file).size === saved.length && fs.readFileSync(file).equals(saved),
    120000,
    250,
  );
  await waitFor('the title without mark', async () => xdotool('getwindowname', wid) === title, 20000);
  const shot = path.join(outDir, 'large-text-window.png');
  xvfb.shoot(shot);
  suite.pass(`48 MiB opened exactly, typed into, saved byte for byte (screenshot: ${shot})`);

  const ask = (message) =>
    session.exec(
      `return window.webkit.messageHandlers.uvak.postMessage(${message}).then((r) => 'answered ' + String(r).slice(0, 40), (e) => 'refused ' + (e && e.message ? e.message : e));`,
    );
  const pull = (handle, index) => ask(`JSON.stringify({ cmd: 'bridge.pull', args: { handle: ${handle}, index: ${index} } })`);
  const reply = JSON.parse(
    await session.exec(
      `return window.webkit.messageHandlers.uvak.postMessage(JSON.stringify({ cmd: 'read_text', args: { path: ${JSON.stringify(file)} } }));`,
    ),
  );
  const { handle, count } = reply.pull;
  assert.equal(reply.ok.text, handle);
  assert.ok(count >= 12);
  assert.match(await pull(handle, 0), /^answered Élise/);
  assert.equal(await pull(handle, 0), `refused the slice 0 under the handle ${handle} was already taken`);
  assert.equal(await pull(handle + 1000, 0), `refused no text under the handle ${handle + 1000} for this window`);
  assert.match(await ask(`{ push: 'court', index: 0, data: 'x' }`), /^refused no text streamed under court/);
  // A save whose slices come out of order stops, answers why, and writes nothing.
  const before = fs.readFileSync(file);
  const outOfOrder = await session.exec(`
    const post = (m) => window.webkit.messageHandlers.uvak.postMessage(m).then((r) => String(r), (e) => 'refused ' + e.message);
    const call = post(JSON.stringify({ cmd: 'write_text', args: { path: ${JSON.stringify(file)}, encoding: 'UTF-8', bom: false, eol: 'lf' }, text: { stream: 'court', count: 2 } }));
    return post({ push: 'court', index: 1, data: 'x' }).then((pushed) => call.then((reply) => [pushed, JSON.parse(reply).err.message]));`);
  assert.deepEqual(outOfOrder, ['refused slice 1 pushed out of order', `« ${file} » : slice 1 pushed out of order`]);
  assert.ok(fs.readFileSync(file).equals(before));
  // A page that stops sending a text says so, and the save stops at once, writing nothing.
  const stopped = await session.exec(`
    const post = (m) => window.webkit.messageHandlers.uvak.postMessage(m).then((r) => String(r), (e) => 'refused ' + e.message);
    const call = post(JSON.stringify({ cmd: 'write_text', args: { path: ${JSON.stringify(file)}, encoding: 'UTF-8', bom: false, eol: 'lf' }, text: { stream: 'coupé', count: 2 } }));
    return post({ push: 'coupé', index: 0, data: 'x' })
      .then(() => post(JSON.stringify({ cmd: 'bridge.cut', args: { id: 'coupé' } })))
      .then(() => call.then((reply) => JSON.parse(reply).err.message));`);
  assert.equal(stopped, `« ${file} » : the page stopped sending this text`);
  assert.ok(fs.readFileSync(file).equals(before));
  await session.exec('location.reload()');
  await waitFor('the page again', async () => (await session.exec('return document.readyState')) === 'complete', 15000);
  assert.equal(await pull(handle, 1), `refused no text under the handle ${handle} for this window`);
  suite.pass('handles: each slice once, unknown and dropped ones refused');
});
