import { afterEach, describe, expect, it, vi } from 'vitest';
import { Text } from '@codemirror/state';
import { LineCollector } from '../doc';
import { cancelled, invoke, SLICE_UNITS, slices } from './index';

describe('bridge slices', () => {
  it('never split a surrogate pair and rebuild the text', () => {
    const text = 'ab😀cd😀';
    for (const size of [1, 2, 3, 4, 5]) {
      const parts = slices(text, size);
      expect(parts.join('')).toBe(text);
      for (const p of parts) expect(/[\uD800-\uDBFF]$/.test(p)).toBe(false);
    }
  });
});

describe('invoke over the test transport', () => {
  afterEach(() => vi.unstubAllGlobals());

  /**
   * A fake /bridge that answers like the shell: texts above SLICE_UNITS pulled and pushed as raw slices, a pushed
   * text's command taking its slices as they come; with `endsAfter`, the command ends after that many
   * slices and the shell refuses the rest.
   */
  function fakeBridge(handle: (cmd: string, args: any) => { ok: unknown } | { err: unknown }, endsAfter = Infinity) {
    const kept = new Map<number, string[]>();
    const streams = new Map<string, { parts: string[]; count: number; ended: boolean; full: () => void }>();
    const calls: string[] = [];
    const messages: string[] = [];
    vi.stubGlobal('fetch', async (url: string, init: { body: string }) => {
      const query = new URL(url, 'http://x').searchParams;
      const answer = (text: string, ok = true) => new Response(text, { status: ok ? 200 : 409 });
      if (url.startsWith('/bridge/pull')) {
        calls.push('pull');
        const part = kept.get(Number(query.get('handle')))?.[Number(query.get('index'))];
        return part === undefined ? answer('no text', false) : answer(part);
      }
      if (url.startsWith('/bridge/release')) {
        calls.push('release');
        kept.delete(Number(query.get('handle')));
        return answer('');
      }
      if (url.startsWith('/bridge/push')) {
        calls.push('push');
        const stream = streams.get(query.get('id')!);
        if (!stream || stream.ended) return answer('no text streamed', false);
        stream.parts.push(init.body);
        if (stream.parts.length === Math.min(stream.count, endsAfter)) stream.full();
        return answer('');
      }
      messages.push(init.body);
      const msg = JSON.parse(init.body);
      calls.push(msg.cmd);
      let args = msg.args;
      if (msg.text) {
        let full = () => {};
        const stream = { parts: [] as string[], count: msg.text.count, ended: false, full: () => full() };
        streams.set(msg.text.stream, stream);
        await new Promise<void>((resolve) => (full = resolve));
        stream.ended = true;
        args = { ...msg.args, text: stream.parts.join('') };
      }
      const reply: any = handle(msg.cmd, args);
      if (typeof reply.ok?.text === 'string' && reply.ok.text.length > SLICE_UNITS) {
        const parts = slices(reply.ok.text);
        kept.set(1, parts);
        reply.ok.text = 1;
        reply.pull = { handle: 1, count: parts.length };
      }
      return answer(JSON.stringify(reply));
    });
    return { calls, messages };
  }

  it('answers the ok value and rejects with the error value as sent', async () => {
    fakeBridge((cmd) => (cmd === 'read_text' ? { err: { code: 'notfound', message: 'absent' } } : { ok: [1, 'é'] }));
    await expect(invoke('stat_files', { paths: [] })).resolves.toEqual([1, 'é']);
    await expect(invoke('read_text', { path: '/x' })).rejects.toEqual({ code: 'notfound', message: 'absent' });
  });

  it('pulls a large text in raw slices into its record and pushes a large text the same way', async () => {
    const big = 'é😀x\r\n'.repeat(1_100_000);
    const { calls, messages } = fakeBridge((cmd, args) =>
      cmd === 'read_text' ? { ok: { text: big, encoding: 'UTF-8' } } : { ok: args.text === big },
    );
    const record = await invoke<Record<string, unknown>>('read_text', { path: '/x' });
    expect(record).toEqual({ text: big, encoding: 'UTF-8' });
    expect(Object.keys(record)).toEqual(['text', 'encoding']);
    expect(calls.filter((c) => c === 'pull').length).toBeGreaterThan(1);
    await expect(invoke('write_text', { path: '/x', text: big, bom: false })).resolves.toBe(true);
    expect(calls.filter((c) => c === 'push').length).toBeGreaterThan(1);
    expect(messages.every((m) => m.length < 1000)).toBe(true);
  });

  it('stops pushing once the command ended early and rejects with its reason', async () => {
    const { calls } = fakeBridge(() => ({ err: { code: 'unmappable', line: 1 } }), 1);
    await expect(invoke('write_text', { path: '/x', text: 'x'.repeat(20 * SLICE_UNITS) })).rejects.toEqual({
      code: 'unmappable',
      line: 1,
    });
    expect(calls.filter((c) => c === 'push').length).toBeLessThan(8);
  });

  it('refuses a large text with a lone surrogate before sending anything', async () => {
    const { calls } = fakeBridge(() => ({ ok: null }));
    await expect(invoke('write_text', { text: 'a'.repeat(SLICE_UNITS) + '\uD800' })).rejects.toMatch(/lone surrogate/);
    expect(calls).toEqual([]);
  });

  it('hands the slices of a large text out as they come and pushes a document text without joining it', async () => {
    const big = 'Élise 😀\n'.repeat(500_000) + 'fin';
    const { calls } = fakeBridge((cmd, args) => (cmd === 'read_text' ? { ok: { text: big } } : { ok: args.text === big }));
    const lines = new LineCollector();
    const progress: number[] = [];
    const record = await invoke<{ text: string }>(
      'read_text',
      { path: '/x' },
      { onSlice: (s) => lines.add(s), progress: (done, total) => progress.push(done / total) },
    );
    expect(record.text).toBe('');
    const text = lines.finish();
    expect(text.lines).toBe(500_001);
    expect(text.eq(Text.of(big.split('\n')))).toBe(true);
    expect(progress.at(-1)).toBe(1);
    expect(progress.length).toBe(calls.filter((c) => c === 'pull').length);
    await expect(invoke('write_text', { path: '/x', text })).resolves.toBe(true);
  }, 30000);

  it('stops pulling when told, drops the rest on the other side and rejects as cancelled', async () => {
    const { calls } = fakeBridge(() => ({ ok: { text: 'x'.repeat(3 * SLICE_UNITS) } }));
    const stop = new AbortController();
    const reading = invoke('read_text', { path: '/x' }, { signal: stop.signal, onSlice: () => stop.abort() });
    await expect(reading).rejects.toEqual(cancelled);
    expect(calls).toEqual(['read_text', 'pull', 'pull', 'release']);
  });
});
