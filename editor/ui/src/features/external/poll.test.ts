import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Doc, Stat } from '../../doc';
import type { WindowContext } from '../../window';
import { external } from './index';

const stat = (exists: boolean, mtime = 1000, size = 10): Stat => ({ exists, mtime, size });

/** A window with documents, the answers stat_files gives, and the changes the poll asked for. */
function setup(docs: Partial<Doc>[]) {
  const feature = external();
  const poll = feature.commands!.find((r) => 'id' in r && r.id === 'external.poll')!;
  const updates: [string | null, object][] = [];
  const list = docs.map((d) => ({ path: null, stat: null, modified: false, ...d }) as Doc);
  const ctx = {
    docs: list,
    update: (doc: Doc, change: object) => {
      updates.push([doc.path, change]);
      Object.assign(doc, change);
    },
  } as unknown as WindowContext;
  return { run: () => poll.run(ctx, '') as Promise<void>, updates, docs: list };
}

let answers: ((paths: string[]) => Promise<unknown>)[] = [];
let asked: string[][] = [];
beforeEach(() => {
  answers = [];
  asked = [];
  vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
    const { cmd, args } = JSON.parse(init.body);
    expect(cmd).toBe('stat_files');
    asked.push(args.paths);
    const reply = await answers.shift()!(args.paths);
    return { text: async () => JSON.stringify(reply) };
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('the external-change poll', () => {
  it('asks once for every watched document and raises one banner per change', async () => {
    const w = setup([
      { path: '/a', stat: stat(true) },
      { path: null, stat: null },
      { path: '/b', stat: stat(true), modified: true },
      { path: '/c', stat: stat(false, 0, 0) },
      { path: '/d', stat: stat(true) },
    ]);
    answers.push(async () => ({ ok: [stat(false, 0, 0), stat(true, 2000), stat(true), stat(true)] }));
    await w.run();
    expect(asked).toEqual([['/a', '/b', '/c', '/d']]);
    expect(w.updates.map(([p, c]) => [p, (c as { banner: { kind: string; text: string } }).banner.kind])).toEqual([
      ['/a', 'deleted'],
      ['/b', 'changed'],
      ['/c', 'changed'],
    ]);
    expect(w.docs[0].missing).toBe(true);
    expect(w.docs[2].banner!.text).toMatch(/\(vos modifications seraient perdues\)$/);
    expect(w.docs[3].banner!.text).toBe('Le fichier a été modifié par un autre programme. Recharger ?');
  });

  it('compares with the record the document holds when the answer arrives', async () => {
    const w = setup([{ path: '/a', stat: stat(true) }]);
    answers.push(async () => {
      // The editor's own save lands while the poll is out.
      w.docs[0] = Object.assign(w.docs[0], { stat: stat(true, 3000, 12) });
      return { ok: [stat(true, 3000, 12)] };
    });
    await w.run();
    expect(w.updates).toEqual([]);
  });

  it('never overlaps and ignores a failing answer until the next poll', async () => {
    const w = setup([{ path: '/a', stat: stat(true) }]);
    let release!: () => void;
    answers.push(() => new Promise((r) => (release = () => r({ err: { code: 'io', message: 'volume absent' } }))));
    const first = w.run();
    await w.run();
    await new Promise((r) => setTimeout(r, 0));
    expect(asked.length).toBe(1);
    release();
    await first;
    expect(w.updates).toEqual([]);
    answers.push(async () => ({ ok: [stat(true, 1500)] }));
    await w.run();
    expect(asked.length).toBe(2);
    expect(w.updates.length).toBe(1);
  });
});
