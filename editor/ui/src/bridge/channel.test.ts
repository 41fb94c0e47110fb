import { afterAll, describe, expect, it, vi } from 'vitest';

// The test transport's events come over an event source: this one is the test's, made before the first
// call makes the transport.
class Events {
  static last: Events | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  constructor() {
    Events.last = this;
  }
  send(name: string, payload: unknown) {
    this.onmessage?.({ data: JSON.stringify({ name, payload: JSON.stringify(payload) }) });
  }
}
vi.stubGlobal('EventSource', Events);
const { invoke, listen } = await import('./index');

describe('a long command tells its progress to its own call', () => {
  afterAll(() => vi.unstubAllGlobals());

  it('each call hears only the reports on the channel it passed, and nothing after its answer', async () => {
    const channels: (string | undefined)[] = [];
    const answers: (() => void)[] = [];
    vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
      const { args } = JSON.parse(init.body);
      channels.push(args.progress?.channel);
      await new Promise<void>((resolve) => answers.push(resolve));
      return new Response(JSON.stringify({ ok: args.path ?? null }));
    });
    const heard = { a: [] as number[][], b: [] as number[][] };
    const listened: unknown[] = [];
    listen('bridge.channel', (p) => listened.push(p));
    const a = invoke('write_changes', { path: 'a' }, { progress: (done, total) => heard.a.push([done, total]) });
    const b = invoke('write_changes', { path: 'b' }, { progress: (done, total) => heard.b.push([done, total]) });
    const plain = invoke('stat_files', { paths: [] });
    await vi.waitFor(() => expect(channels).toHaveLength(3));
    const [ca, cb, none] = channels;
    expect(ca).toBeTypeOf('string');
    expect(cb).toBeTypeOf('string');
    expect(ca).not.toBe(cb);
    expect(none).toBeUndefined();

    const events = Events.last!;
    events.send('bridge.channel', { channel: ca, done: 10, total: 100 });
    events.send('bridge.channel', { channel: cb, done: 5, total: 50 });
    events.send('bridge.channel', { channel: ca, done: 20, total: 100 });
    answers[0]();
    await expect(a).resolves.toBe('a');
    events.send('bridge.channel', { channel: ca, done: 30, total: 100 });
    answers.slice(1).forEach((answer) => answer());
    await expect(b).resolves.toBe('b');
    await plain;

    expect(heard.a).toEqual([
      [10, 100],
      [20, 100],
    ]);
    expect(heard.b).toEqual([[5, 50]]);
    expect(listened).toEqual([]);
  });
});
