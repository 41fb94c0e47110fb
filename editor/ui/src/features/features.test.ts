import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandItems, deriveKeys, menuSpec, recentItems } from '../menu';
import { defaultPrefs } from '../prefs';
import type { Feature, WindowContext } from '../window';
import { windowCommands } from '../window/commands';
import { allFeatures } from './index';

describe('the composed features', () => {
  it('serve every command of the menus, with every optional part present, and of the keys', () => {
    const commands = windowCommands(allFeatures());
    const ids = new Set<string>();
    for (const menu of menuSpec({ writer: true, uvakcorrect: true, mac: true }))
      for (const item of commandItems(menu.items)) ids.add(item.id);
    for (const key of deriveKeys()) ids.add(key.command);
    for (const item of recentItems(['/tmp/a.txt'])) if ('id' in item && item.id) ids.add(item.id);
    const unserved = [...ids].filter((id) => !commands.find(id));
    expect(unserved).toEqual([]);
    expect(ids.size).toBeGreaterThan(80);
  });

  it('let only undo, redo and select-all act on the fields of a dialog', () => {
    const rows = allFeatures().flatMap((f) => f.commands ?? []);
    const inDialog = rows.filter((r) => r.inDialog).map((r) => ('id' in r ? r.id : r.prefix));
    expect(inDialog.sort()).toEqual(['redo', 'selectAll', 'undo']);
  });

  it('have distinct names', () => {
    const names = allFeatures().map((f) => f.name);
    expect(new Set(names).size).toBe(names.length);
  });
});

describe('desired check marks', () => {
  let checker: object | null = null;
  beforeEach(() => {
    vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
      const { cmd } = JSON.parse(init.body);
      return { text: async () => JSON.stringify({ ok: cmd === 'uvakcorrect_status' ? checker : null }) };
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  /** Every feature started against a window with this document, preferences and checker. */
  async function marks(doc: object | null, prefs = {}, status: object | null = null): Promise<Map<string, boolean>> {
    checker = status;
    const features: Feature[] = allFeatures().filter(
      (f) => f.name === 'grammar' || f.name === 'choosers' || f.name === 'preferences',
    );
    const ctx = { prefs: { ...defaultPrefs, ...prefs }, active: () => doc } as unknown as WindowContext;
    for (const f of features) await f.onStart?.(ctx);
    return new Map(features.flatMap((f) => [...(f.checkMarks?.(ctx) ?? [])]));
  }
  const doc = { lang: 'python', encoding: 'utf-8', bom: true, eol: 'crlf', indent: { tabs: false, width: 3 } };

  it('follow the active document', async () => {
    const s = await marks(doc);
    expect(s.get('lang.python')).toBe(true);
    expect(s.get('lang.plain')).toBe(false);
    expect(s.get('enc.1')).toBe(true);
    expect(s.get('enc.0')).toBe(false);
    expect(s.get('eol.crlf')).toBe(true);
    expect(s.get('indent.spaces')).toBe(true);
    expect(s.get('indent.tabs')).toBe(false);
    expect(s.get('indent.w.3')).toBe(true);
    expect(s.get('indent.w.4')).toBe(false);
  });

  it('follow the preferences and the checker', async () => {
    const s = await marks(null, { wrap: false, theme: 'dark', spelling: true }, { installed: true, enabled: false });
    expect(s.get('wrap')).toBe(false);
    expect(s.get('theme.dark')).toBe(true);
    expect(s.get('theme.system')).toBe(false);
    expect(s.get('spelling')).toBe(false);
    expect((await marks(null, {}, { installed: true, enabled: true })).get('spelling')).toBe(true);
    // without a document nothing of a document is checked
    expect([...s].filter(([id, on]) => on && /^(lang|enc|eol|indent)/.test(id))).toEqual([]);
  });
});
