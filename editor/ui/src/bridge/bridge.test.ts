import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke, SLICE, slices } from './index';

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

  /** A fake /bridge that answers like the shell, with pulled replies and pushed arguments. */
  function fakeBridge(handle: (cmd: string, args: any) => { ok: unknown } | { err: unknown }) {
    const kept = new Map<string, string[]>();
    const pushed = new Map<string, string[]>();
    const calls: string[] = [];
    vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
      const msg = JSON.parse(init.body);
      calls.push(msg.cmd);
      let reply: string;
      if (msg.cmd === 'bridge.pull') {
        reply = JSON.stringify({ ok: kept.get(msg.args.id)![msg.args.index] });
      } else if (msg.cmd === 'bridge.push') {
        pushed.set(msg.args.id, [...(pushed.get(msg.args.id) ?? []), msg.args.data]);
        reply = JSON.stringify({ ok: null });
      } else {
        const args = msg.args_id ? JSON.parse(pushed.get(msg.args_id)!.join('')) : msg.args;
        reply = JSON.stringify(handle(msg.cmd, args));
        if (reply.length > SLICE) {
          const parts = slices(reply);
          kept.set('r1', parts);
          reply = JSON.stringify({ chunks: { id: 'r1', count: parts.length } });
        }
      }
      return { text: async () => reply };
    });
    return calls;
  }

  it('answers the ok value and rejects with the error value as sent', async () => {
    fakeBridge((cmd) => (cmd === 'read_text' ? { err: { code: 'notfound', message: 'absent' } } : { ok: [1, 'é'] }));
    await expect(invoke('stat_files', { paths: [] })).resolves.toEqual([1, 'é']);
    await expect(invoke('read_text', { path: '/x' })).rejects.toEqual({ code: 'notfound', message: 'absent' });
  });

  it('pulls a large reply in slices and pushes large arguments', async () => {
    const big = 'é😀x'.repeat(1_100_000);
    const calls = fakeBridge((cmd, args) => (cmd === 'read_text' ? { ok: { text: big } } : { ok: args.text.length }));
    await expect(invoke('read_text', { path: '/x' })).resolves.toEqual({ text: big });
    expect(calls.filter((c) => c === 'bridge.pull').length).toBeGreaterThan(1);
    await expect(invoke('write_text', { text: big })).resolves.toBe(big.length);
    expect(calls.filter((c) => c === 'bridge.push').length).toBeGreaterThan(1);
  });
});
