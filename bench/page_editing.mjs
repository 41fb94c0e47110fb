// Statistics of a 50 MiB document and sorting 200,000 lines in the page, each against a plain JavaScript
// pass over the same text in the same Chromium; and how long the window stays blocked while counting.
import { launchBrowser, openPage } from '../tests/browser/harness.mjs';

const RUNS = 3;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await launchBrowser();
try {
  const t = await openPage(browser);
  try {
    const figures = await t.page.evaluate(async (runs) => {
      const page = window.__uvak;
      const view = () => page.editor();
      const setText = (text) => view().dispatch({ changes: { from: 0, to: view().state.doc.length, insert: text } });
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const closeDialog = async () => {
        document.querySelector('.modal .buttons button')?.click();
        await frame();
      };
      const line = "Élise a écrit une ligne de texte ordinaire, c'est-à-dire 0123456789.\n";
      const big = line.repeat(Math.floor((50 * 1024 * 1024) / line.length));
      const out = { stats: [], statsBase: [], block: [], sort: [], sortSplit: [], sortBase: [] };

      setText(big);
      await frame();
      for (let run = 0; run < runs; run++) {
        // the longest gap between timer ticks while counting: how long the window cannot answer
        let last = performance.now();
        let longest = 0;
        const ticker = setInterval(() => {
          const now = performance.now();
          longest = Math.max(longest, now - last);
          last = now;
        }, 5);
        let start = performance.now();
        const shown = page.run('stats');
        while (!document.querySelector('.modal')) await new Promise((r) => setTimeout(r, 1));
        out.stats.push(performance.now() - start);
        clearInterval(ticker);
        out.block.push(longest);
        await closeDialog();
        await shown.catch(() => {});

        const text = view().state.doc.toString();
        start = performance.now();
        let words = 0;
        let chars = 0;
        for (const piece of text.split(/\s+/)) {
          if (piece) words++;
          chars += piece.length;
        }
        out.statsBase.push(performance.now() - start);
        if (!words || !chars) throw new Error('empty baseline');
      }

      const lines = [];
      for (let i = 0; i < 200000; i++) lines.push(`ligne ${(i * 7919) % 200000} ${i % 3 ? 'Été' : 'ete'}`);
      const unsorted = lines.join('\n');
      const collator = new Intl.Collator('fr-CA', { numeric: true, sensitivity: 'base' });
      for (let run = 0; run < runs; run++) {
        setText(unsorted);
        view().dispatch({ selection: { anchor: 0 } });
        await frame();
        let start = performance.now();
        await page.run('sortAsc');
        out.sort.push(performance.now() - start);
        if (view().state.doc.line(1).text !== 'ligne 0 ete') throw new Error('not sorted');

        start = performance.now();
        const split = unsorted.split('\n');
        let n = 0;
        for (const l of split) n += l.length;
        out.sortSplit.push(performance.now() - start);
        if (!n) throw new Error('empty');

        start = performance.now();
        unsorted.split('\n').sort(collator.compare).join('\n');
        out.sortBase.push(performance.now() - start);
      }
      setText('');
      return out;
    }, RUNS);
    const stats = median(figures.stats);
    const statsBase = median(figures.statsBase);
    console.log(`page_stats_50mib: ${stats.toFixed(0)} ms (ratio ${(stats / statsBase).toFixed(2)}, goal ≤ 3)`);
    console.log(`page_stats_50mib_baseline_split_and_count: ${statsBase.toFixed(0)} ms`);
    console.log(`page_stats_50mib_longest_block: ${median(figures.block).toFixed(0)} ms`);
    const sort = median(figures.sort);
    const split = median(figures.sortSplit);
    const base = median(figures.sortBase);
    console.log(`page_sort_200k_lines: ${sort.toFixed(0)} ms (ratio ${(sort / split).toFixed(2)}, goal ≤ 3)`);
    console.log(`page_sort_200k_lines_baseline_split_and_count: ${split.toFixed(0)} ms`);
    // A plain sort with the same collator: what any sort of these lines costs at least.
    console.log(`page_sort_200k_lines_vs_plain_collator_sort: ${base.toFixed(0)} ms (ratio ${(sort / base).toFixed(2)})`);
  } finally {
    await t.close();
  }
} finally {
  await browser.close();
}
