import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChangeSet, EditorState, Text } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { Doc } from '../../doc';
import type { WindowContext } from '../../window';
import { fullDisk, recovery } from './index';
import { LARGE_BATCH, rebuild } from './journal';

const text = (s: string) => Text.of(s.split('\n'));

describe('rebuilding a text from its journal', () => {
  const insert = (at: number, length: number, s: string) => ChangeSet.of({ from: at, insert: s }, length).toJSON();
  const cases: [string, string, unknown[], string, boolean][] = [
    ['no change', 'abc', [], 'abc', false],
    ['in order', 'abc', [insert(3, 3, 'd'), insert(0, 4, 'é\n')], 'é\nabcd', false],
    ['a deletion across lines', 'a\nb\nc', [ChangeSet.of({ from: 1, to: 3 }, 5).toJSON()], 'a\nc', false],
    ['a change set for another length stops there', 'abc', [insert(3, 3, 'd'), insert(0, 9, 'x')], 'abcd', true],
    [
      'a change set that is not one stops there',
      'abc',
      [insert(3, 3, 'd'), { not: 'a change set' }, insert(0, 4, 'x')],
      'abcd',
      true,
    ],
  ];
  it.each(cases)('%s', (_name, base, changes, expected, broken) => {
    const rebuilt = rebuild(base, changes);
    expect(rebuilt.text.toString()).toBe(expected);
    expect(rebuilt.broken).toBe(broken);
  });
});

type Call = { cmd: string; args: Record<string, any> };

/** One document in a window, the recovery feature following it, and the calls it makes. */
function setup(o: { path?: string; failWith?: string; opened?: string } = {}) {
  const calls: Call[] = [];
  vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
    const { cmd, args } = JSON.parse(init.body) as Call;
    calls.push({ cmd, args });
    if (o.failWith && cmd.startsWith('recovery_') && cmd !== 'recovery_remove')
      return { text: async () => JSON.stringify({ err: { code: o.failWith, message: 'non' } }) };
    return { text: async () => JSON.stringify({ ok: cmd === 'shell.label' ? 'main' : { bytes: 100 } }) };
  });
  const feature = recovery();
  let state = EditorState.create({ doc: o.opened ?? 'abc' });
  const doc = {
    id: 1,
    path: o.path ?? null,
    untitled: o.path ? 0 : 1,
    encoding: 'UTF-8',
    bom: false,
    eol: 'lf',
    lang: 'plain',
    langAuto: true,
    stat: o.path ? { exists: true, size: state.doc.length, mtime: 1 } : null,
    saved: state.doc,
    savedMeta: '',
    modified: false,
    banner: null,
    view: { state },
  } as unknown as Doc & { modified: boolean };
  const ctx = {
    docs: [doc],
    update: (d: Doc, change: object) => Object.assign(d, change),
  } as unknown as WindowContext;
  const listeners = EditorState.create({ extensions: feature.editorExtension!(ctx, doc) }).facet(EditorView.updateListener);
  const type = (insert: string, at = state.doc.length) => {
    const tr = state.update({ changes: { from: at, insert } });
    state = tr.state;
    (doc as any).view = { state };
    doc.modified = !state.doc.eq(doc.saved);
    for (const l of listeners) l({ docChanged: true, changes: tr.changes } as any);
  };
  const undoAll = () => {
    const tr = state.update({ changes: { from: 3, to: state.doc.length } });
    state = tr.state;
    (doc as any).view = { state };
    doc.modified = false;
    for (const l of listeners) l({ docChanged: true, changes: tr.changes } as any);
  };
  const sent = () => calls.filter((c) => c.cmd.startsWith('recovery_'));
  return { feature, ctx, doc, type, undoAll, sent };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('following a document', () => {
  it('sends the text after a pause, then only the changes, and removes the entry once back to the saved text', async () => {
    const w = setup();
    w.type('d');
    w.type('e');
    await vi.advanceTimersByTimeAsync(299);
    expect(w.sent()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.sent().map((c) => c.cmd)).toEqual(['recovery_start']);
    expect(w.sent()[0].args).toMatchObject({
      key: 'main-1',
      text: 'abcde',
      file: null,
      meta: { title: 'Sans titre', length: 5 },
    });

    w.type('f');
    await vi.advanceTimersByTimeAsync(300);
    expect(w.sent()[1]).toEqual({
      cmd: 'recovery_append',
      args: { key: 'main-1', meta: null, changes: [[5, [0, 'f']]], length: 6 },
    });

    w.undoAll();
    await vi.advanceTimersByTimeAsync(300);
    expect(w.sent()[2]).toEqual({ cmd: 'recovery_remove', args: { key: 'main-1' } });
    expect(w.sent()).toHaveLength(3);
  });

  it('sends a change set too large for JSON as a new base of the whole text', async () => {
    const large = 'é'.repeat(LARGE_BATCH + 1);
    const opened = 'x'.repeat(2 * 1024 * 1024);
    const cases: [string, Parameters<typeof setup>[0], string[]][] = [
      ['an untitled document already followed', {}, ['recovery_start', 'recovery_start']],
      ['a large file, at its first change', { path: '/d/grand.log', opened }, ['recovery_start']],
    ];
    for (const [name, options, commands] of cases) {
      const w = setup(options);
      if (!options?.path) {
        w.type('d');
        await vi.advanceTimersByTimeAsync(300);
      }
      w.type(large, 0);
      await vi.advanceTimersByTimeAsync(300);
      const sent = w.sent();
      expect(
        sent.map((c) => c.cmd),
        name,
      ).toEqual(commands);
      const last = sent[sent.length - 1].args;
      expect(last.file, name).toBeNull();
      expect(last.text, name).toBe(w.doc.view.state.doc.toString());
    }
  });

  it('sends at least every second while typing never pauses', async () => {
    const w = setup();
    for (let i = 0; i < 30; i++) {
      w.type('x');
      await vi.advanceTimersByTimeAsync(100);
    }
    const sends = w.sent().length;
    expect(sends).toBeGreaterThanOrEqual(3);
    expect(sends).toBeLessThanOrEqual(4);
  });

  it('sends what is pending at once when the window is about to close', async () => {
    const w = setup();
    w.type('d');
    w.feature.onClosing!(w.ctx);
    await vi.advanceTimersByTimeAsync(0);
    expect(w.sent().map((c) => c.cmd)).toEqual(['recovery_start']);
  });

  it('removes the entry when the changes are given up or saved, and sends nothing more after giving up', async () => {
    for (const how of ['discarded', 'saved'] as const) {
      const w = setup();
      w.type('d');
      await vi.advanceTimersByTimeAsync(300);
      if (how === 'discarded') w.feature.onDiscarded!(w.ctx, w.doc);
      else {
        (w.doc as any).saved = w.doc.view.state.doc;
        w.doc.modified = false;
        w.feature.onSaved!(w.ctx, w.doc);
      }
      await vi.advanceTimersByTimeAsync(0);
      expect(w.sent().map((c) => c.cmd)).toEqual(['recovery_start', 'recovery_remove']);
      if (how === 'discarded') {
        w.type('e');
        await vi.advanceTimersByTimeAsync(2000);
        expect(w.sent()).toHaveLength(2);
      }
    }
  });

  it('stops recording a document with one warning when the disk is full', async () => {
    const w = setup({ failWith: 'full' });
    w.type('d');
    await vi.advanceTimersByTimeAsync(300);
    expect(w.doc.banner).toEqual({ kind: 'warn', text: fullDisk });
    w.type('e');
    await vi.advanceTimersByTimeAsync(3000);
    expect(w.sent()).toHaveLength(1);
  });

  it('writes the whole text again after a failure, and gives up with a warning after three', async () => {
    const w = setup({ failWith: 'io' });
    w.type('d');
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(1000);
    expect(w.sent().map((c) => [c.cmd, c.args.text])).toEqual([
      ['recovery_start', 'abcd'],
      ['recovery_start', 'abcd'],
    ]);
    await vi.advanceTimersByTimeAsync(10000);
    expect(w.sent()).toHaveLength(3);
    expect(w.doc.banner).toEqual({ kind: 'warn', text: 'La copie de récupération de ce document ne peut pas être écrite : non' });
  });
});
