// Opening a 50 MiB UTF-8 file in the page (backend read, the text pulled as raw slices through the test
// bridge, editor painted) against raw CodeMirror creating a view on the same text in the same Chromium;
// and the size of the page's initial chunk.
import { readdir, readFile, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { dist, launchBrowser, openPage } from '../tests/browser/harness.mjs';

const SIZE = 50 * 1024 * 1024;
const RUNS = 3;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function initialChunk() {
  const html = await readFile(path.join(dist, 'index.html'), 'utf8');
  const entry = /src="\/(assets\/index-[^"]+\.js)"/.exec(html)[1];
  const gz = gzipSync(await readFile(path.join(dist, entry)), { level: 9 }).length / 1024;
  const css = (await readdir(path.join(dist, 'assets'))).filter((f) => f.endsWith('.css'));
  return { gz, entry, css };
}

// The same file's bytes fetched as text by a page of a plain Node server in the same Chromium, without
// the backend, the bridge or the editor: what moving 50 MiB into a page costs this browser on its own.
async function bareFetch(file) {
  const bytes = await readFile(file);
  const server = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': req.url === '/' ? 'text/html' : 'text/plain; charset=utf-8' });
    res.end(req.url === '/' ? '<!doctype html><title>fetch</title>' : bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = await browser.context.newPage();
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const times = [];
    for (let run = 0; run < RUNS; run++)
      times.push(
        await page.evaluate(async () => {
          const start = performance.now();
          const text = await fetch('/text').then((r) => r.text());
          if (text.length === 0) throw new Error('nothing fetched');
          return performance.now() - start;
        }),
      );
    return median(times);
  } finally {
    await page.close();
    server.close();
  }
}

const browser = await launchBrowser();
try {
  const t = await openPage(browser);
  try {
    const file = path.join(t.files, 'grand.txt');
    const line = 'Élise a écrit une ligne de texte ordinaire, avec des accents et des chiffres 0123456789.\n';
    const text = line.repeat(Math.floor(SIZE / Buffer.byteLength(line)));
    await writeFile(file, text + 'x'.repeat(SIZE - Buffer.byteLength(text)));

    const page = [];
    const raw = [];
    const bridge = [];
    for (let run = 0; run < RUNS; run++) {
      page.push(
        await t.page.evaluate(async (file) => {
          const page = window.__uvak;
          const activePath = () => {
            const s = page.snapshot();
            return s.docs.find((d) => d.id === s.active)?.path;
          };
          if (activePath() === file) await page.run('closeTab');
          const start = performance.now();
          await page.run(`recent:${file}`);
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          const elapsed = performance.now() - start;
          if (activePath() !== file) throw new Error('not opened');
          return elapsed;
        }, file),
      );
      bridge.push(
        await t.page.evaluate(async (file) => {
          const start = performance.now();
          const reply = await fetch('/bridge', {
            method: 'POST',
            body: JSON.stringify({ cmd: 'read_text', args: { path: file, encoding: null, force: false } }),
          }).then((r) => r.json());
          const { handle, count } = reply.pull ?? {};
          const parts = [];
          for (let index = 0; index < (count ?? 0); index++)
            parts.push(await fetch(`/bridge/pull?handle=${handle}&index=${index}`, { method: 'POST' }).then((r) => r.text()));
          if (parts.join('').length === 0) throw new Error('nothing pulled');
          return performance.now() - start;
        }, file),
      );
      raw.push(
        await t.page.evaluate(async () => {
          const editor = window.__uvak.editor();
          const text = editor.state.doc.toString();
          const EditorView = editor.constructor;
          const host = document.createElement('div');
          host.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white';
          document.body.append(host);
          const start = performance.now();
          const view = new EditorView({ doc: text, parent: host });
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          const elapsed = performance.now() - start;
          view.destroy();
          host.remove();
          return elapsed;
        }),
      );
    }
    const ours = median(page);
    const base = median(raw);
    console.log(`page_open_50mib: ${ours.toFixed(0)} ms (ratio ${(ours / base).toFixed(2)}, goal ≤ 2)`);
    // What the backend's read and the test bridge's transfer alone take, for reading the ratio.
    console.log(`page_open_50mib_baseline_raw_view: ${base.toFixed(0)} ms`);
    console.log(`page_open_50mib_read_and_transfer_only: ${median(bridge).toFixed(0)} ms`);
    console.log(`page_open_50mib_bare_fetch_only: ${(await bareFetch(file)).toFixed(0)} ms`);

    // The external-change poll with 200 open documents: one stat_files round trip, against the same call
    // sent bare through the same bridge.
    const many = [];
    for (let i = 0; i < 200; i++) {
      const p = path.join(t.files, `suivi-${i}.txt`);
      await writeFile(p, `fichier ${i}\n`);
      many.push(p);
    }
    await t.page.evaluate(async (paths) => {
      for (const p of paths) await window.__uvak.run(`recent:${p}`);
    }, many);
    const polls = [];
    const bare = [];
    for (let run = 0; run < 15; run++) {
      await new Promise((r) => setTimeout(r, 320));
      polls.push(
        await t.page.evaluate(async () => {
          const start = performance.now();
          await window.__uvak.run('external.poll');
          return performance.now() - start;
        }),
      );
      // The same call sent bare from the page through the same bridge: what the poll adds is its own work.
      bare.push(
        await t.page.evaluate(
          async (paths) => {
            const start = performance.now();
            await fetch('/bridge', { method: 'POST', body: JSON.stringify({ cmd: 'stat_files', args: { paths } }) }).then((r) =>
              r.json(),
            );
            return performance.now() - start;
          },
          [file, ...many],
        ),
      );
    }
    const poll = median(polls);
    console.log(`page_poll_200_docs: ${poll.toFixed(1)} ms (ratio ${(poll / median(bare)).toFixed(2)}, goal ≤ 1.5)`);
    console.log(`page_poll_200_docs_baseline_bare_stat_files: ${median(bare).toFixed(1)} ms`);

    // The status bar after a selection change, with the cursor at the end of a 10 MiB selection: the same
    // in a 1 MiB document (baseline) as in the 50 MiB one, since nothing in it scans the document.
    const small = path.join(t.files, 'petit.txt');
    await writeFile(small, text.slice(0, 1024 * 1024));
    const perRender = async (p) => {
      await t.page.evaluate((p) => window.__uvak.run(`recent:${p}`), p);
      return t.page.evaluate(async () => {
        const view = window.__uvak.editor();
        const end = view.state.doc.length;
        const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
        const times = [];
        for (let i = 0; i < 30; i++) {
          const start = performance.now();
          view.dispatch({ selection: { anchor: Math.max(0, end - 10 * 1024 * 1024 - i), head: end - (i % 2) } });
          await frame();
          times.push(performance.now() - start);
        }
        return times.sort((a, b) => a - b)[15];
      });
    };
    const renderSmall = await perRender(small);
    const renderLarge = await perRender(file);
    console.log(
      `page_status_bar_50mib: ${renderLarge.toFixed(1)} ms per selection change (ratio ${(renderLarge / renderSmall).toFixed(2)}, goal ≤ 1.2)`,
    );
    console.log(`page_status_bar_1mib_baseline: ${renderSmall.toFixed(1)} ms per selection change`);
  } finally {
    await t.close();
  }
} finally {
  await browser.close();
}
const chunk = await initialChunk();
console.log(`page_initial_chunk: ${chunk.gz.toFixed(1)} KiB gzip (ratio ${(chunk.gz / 120).toFixed(2)}, goal ≤ 1.0)`);
