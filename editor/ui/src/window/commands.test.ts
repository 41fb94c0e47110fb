import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandTable } from './commands';
import type { CommandRow, WindowContext } from './feature';

/** A table whose clock the test moves, and the runs it saw. */
function table(rows: CommandRow[] = []) {
  let now = 1000;
  const ran: string[] = [];
  const record =
    (name: string): CommandRow['run'] =>
    (_ctx, arg) =>
      void ran.push(arg ? `${name}(${arg})` : name);
  const t = new CommandTable(
    [
      { id: 'save', run: record('save') },
      { id: 'undo', run: record('undo'), inDialog: true },
      { id: 'zoomIn', run: record('zoomIn') },
      { prefix: 'indent.', run: record('indent') },
      { prefix: 'indent.w.', run: record('width') },
      ...rows,
    ],
    () => now,
  );
  let modal = false;
  const ctx = { modal: () => modal } as unknown as WindowContext;
  return {
    ran,
    dispatch: (id: string, pressed = false) => t.dispatch(ctx, id, undefined, pressed),
    wait: (ms: number) => (now += ms),
    setModal: (on: boolean) => (modal = on),
    table: t,
  };
}

afterEach(() => vi.restoreAllMocks());

describe('command dispatch', () => {
  it('finds exact rows, then the longest prefix, with its argument', () => {
    const t = table();
    for (const id of ['save', 'indent.tabs', 'indent.w.8']) {
      expect(t.dispatch(id)).toBe('ran');
      t.wait(1);
    }
    expect(t.ran).toEqual(['save', 'indent(tabs)', 'width(8)']);
  });

  it('drops a command repeated within the repeat window, except keys meant to repeat and presses', () => {
    const t = table();
    const cases: [string, number, boolean, string][] = [
      // id, ms since the previous dispatch, pressed, outcome
      ['save', 0, false, 'ran'],
      ['save', 299, false, 'repeated'],
      ['save', 300, false, 'ran'],
      ['save', 10, true, 'ran'],
      ['zoomIn', 10, false, 'ran'],
      ['zoomIn', 10, false, 'ran'],
      ['undo', 10, false, 'ran'],
      ['undo', 10, false, 'ran'],
      ['save', 10, false, 'ran'],
    ];
    const outcomes = cases.map(([id, ms, pressed]) => {
      t.wait(ms);
      return t.dispatch(id, pressed);
    });
    expect(outcomes).toEqual(cases.map((c) => c[3]));
  });

  it('lets only the rows marked for dialogs through while a dialog is shown', () => {
    const t = table();
    t.setModal(true);
    expect(t.dispatch('save')).toBe('modal');
    expect(t.dispatch('frobnicate')).toBe('modal');
    expect(t.dispatch('undo')).toBe('ran');
    expect(t.ran).toEqual(['undo']);
  });

  it('reports an identifier no feature serves on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = table();
    expect(t.dispatch('frobnicate')).toBe('unknown');
    expect(error).toHaveBeenCalledWith('commande inconnue', 'frobnicate');
  });

  it('keeps a failing command from escaping the dispatch', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = table([
      {
        id: 'throws',
        run: () => {
          throw new Error('boom');
        },
      },
      { id: 'rejects', run: () => Promise.reject(new Error('later')) },
    ]);
    expect(t.dispatch('throws')).toBe('ran');
    expect(t.dispatch('rejects')).toBe('ran');
    await new Promise((r) => setTimeout(r, 0));
    expect(error.mock.calls.map((c) => c[1])).toEqual(['throws', 'rejects']);
  });

  it('refuses two rows for one identifier', () => {
    expect(() => table([{ id: 'save', run: () => {} }])).toThrow(/save/);
  });
});
