// Whole documents of several MiB through the page's bridge: opened and saved exactly, with astral
// characters and CRLF where slices are cut, and the bridge's refusals of handles and pushes.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { largeText } from '../../tools/large_text.mjs';
import { browserSuite, eventually, openThroughDialog } from './harness.mjs';

const { withPage } = browserSuite();

const MiB = 1024 * 1024;
const sha = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

/** The active editor's length and digest, computed in the page: its text never crosses to Node. */
function activeText(t) {
  return t.page.evaluate(async () => {
    const text = window.__uvak.editor().state.doc.toString();
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return { length: text.length, sha: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('') };
  });
}

/** Waits on the test server's record alone: the page's snapshot would carry every text each time. */
const waitFor = (predicate, what, timeout = 240000) => eventually(predicate, Boolean, what, { timeout, show: () => 'false' });

/** The window's title names the active document and marks it while modified. */
const titled = (t, expected) => waitFor(() => t.shell.title === expected, `title ${expected}`);

/** How many times the page called `cmd`. */
const count = (t, cmd) => t.shell.calls.filter((c) => c === cmd).length;

/** Changes the active editor's text as typing would. */
const edit = (t, change) =>
  t.page.evaluate((change) => {
    const view = window.__uvak.editor();
    const { from, to, insert } = change;
    view.dispatch({ changes: { from: from < 0 ? view.state.doc.length : from, to, insert } });
  }, change);

/** Saves the active document and waits until one more call of `road` was answered and the title is clean. */
async function save(t, road, title) {
  const before = count(t, road);
  // A menu command repeated within the page's repeat window would be taken for a held key.
  await t.pastRepeatWindow();
  t.menu('save');
  await waitFor(() => count(t, road) > before, `a save through ${road}`);
  await titled(t, title);
}

describe('large documents', () => {
  for (const size of [5 * MiB, 60 * MiB]) {
    it(`opens and saves ${size / MiB} MiB exactly`, { timeout: 300000 }, async () => {
      await withPage(async (t) => {
        const file = path.join(t.files, 'grand.txt');
        const text = largeText(size);
        await writeFile(file, text.replaceAll('\n', '\r\n'));
        await openThroughDialog(t, file);
        if (size > 50 * MiB) {
          const box = await t.dialog('Fichier volumineux');
          await box.locator('button', { hasText: 'Ouvrir quand même' }).click();
        }
        await titled(t, `grand.txt (${t.files}) — UvakText`);
        const shown = await activeText(t);
        assert.equal(shown.length, text.length);
        assert.equal(shown.sha, sha(text), 'the text in the editor');

        await edit(t, { from: -1, insert: 'ajouté😀\n' });
        // Edited a little, the file is saved from itself and the change: its text does not travel.
        const writes = count(t, 'write_text');
        await save(t, 'write_changes', `grand.txt (${t.files}) — UvakText`);
        assert.equal(count(t, 'write_text'), writes);
        const disk = await readFile(file);
        assert.ok(disk.equals(Buffer.from((text + 'ajouté😀\n').replaceAll('\n', '\r\n'))), 'the bytes on disk');
      });
    });
  }
});

describe('saves from the file and its changes', () => {
  it('saves again from the file it saved, and whole once the file changed behind its back', { timeout: 300000 }, async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'journal.log');
      const text = largeText(5 * MiB);
      await writeFile(file, text);
      await openThroughDialog(t, file);
      const title = `journal.log (${t.files}) — UvakText`;
      await titled(t, title);

      await edit(t, { from: 0, insert: 'début\n' });
      await save(t, 'write_changes', title);
      await edit(t, { from: 6, to: 7, insert: 'Ω' });
      await save(t, 'write_changes', title);
      const written = 'début\nΩ' + text.slice(1);
      assert.ok((await readFile(file)).equals(Buffer.from(written)), 'the bytes of two saves from changes');
      assert.equal(count(t, 'write_text'), 0, 'the text never travelled');

      // Another program rewrites the file to the same length: the changes no longer fit it, the text goes whole.
      await writeFile(file, written.replace('début', 'DÉBUT'));
      await edit(t, { from: -1, insert: 'fin\n' });
      await save(t, 'write_text', title);
      assert.ok((await readFile(file)).equals(Buffer.from(written + 'fin\n')), 'the text as the editor holds it');

      // More inserted than is followed: the text goes whole too, and what it wrote is the next save's source.
      await edit(t, { from: 0, insert: 'x'.repeat(MiB + 1) });
      await save(t, 'write_text', title);
      await edit(t, { from: 0, to: 1, insert: 'y' });
      await save(t, 'write_changes', title);
      const last = 'y' + 'x'.repeat(MiB) + written + 'fin\n';
      assert.ok((await readFile(file)).equals(Buffer.from(last)), 'the bytes of a save from the whole save before');
    });
  });
});

describe('handles and pushes', () => {
  it('gives each slice once, only to the page that asked, and refuses short pushes', async () => {
    await withPage(async (t) => {
      const file = path.join(t.files, 'moyen.txt');
      await writeFile(file, 'x'.repeat(5 * MiB));
      const post = (url, body = '') =>
        t.page.evaluate(
          async ([url, body]) => {
            const r = await fetch(url, { method: 'POST', body });
            return { ok: r.ok, text: await r.text() };
          },
          [url, body],
        );
      const read = async () =>
        JSON.parse((await post('/bridge', JSON.stringify({ cmd: 'read_text', args: { path: file } }))).text).pull;
      const { handle, count } = await read();
      assert.equal(count, 2);
      assert.equal((await post(`/bridge/pull?handle=${handle}&index=0`)).text.length, 4 * MiB);
      assert.deepEqual(await post(`/bridge/pull?handle=${handle}&index=0`), {
        ok: false,
        text: `the slice 0 under the handle ${handle} was already taken`,
      });
      await post(`/bridge/pull?handle=${handle}&index=1`);
      assert.match((await post(`/bridge/pull?handle=${handle}&index=1`)).text, /already taken/);
      assert.deepEqual(await post('/bridge/pull?handle=9999&index=0'), {
        ok: false,
        text: 'no text under the handle 9999 for this window',
      });

      // A page that loads again finds nothing of what its previous self asked for.
      const kept = await read();
      await t.page.reload();
      await t.page.waitForFunction(() => window.__uvak?.snapshot().ready);
      assert.match((await post(`/bridge/pull?handle=${kept.handle}&index=0`)).text, /^no text under the handle/);

      // A text whose slices stop coming writes nothing, and its later slices are refused.
      const call = post(
        '/bridge',
        JSON.stringify({
          cmd: 'write_text',
          args: { path: file, encoding: 'UTF-8', bom: false, eol: 'lf' },
          text: { stream: 'court', count: 2 },
        }),
      );
      // The call's request may reach the server after the push's: the push is sent again until it is taken.
      let first;
      do first = await post('/bridge/push?id=court&index=0', 'début');
      while (!first.ok && first.text.startsWith('no text streamed'));
      assert.deepEqual(first, { ok: true, text: '' });
      await post('/bridge/cut?id=court');
      assert.deepEqual(JSON.parse((await call).text), { err: 'the page stopped sending this text' });
      assert.match((await post('/bridge/push?id=court&index=1', 'fin')).text, /^no text streamed under court/);
      assert.equal((await readFile(file, 'utf8')).length, 5 * MiB);
    });
  });
});
