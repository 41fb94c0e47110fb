import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MenuBar } from './bar';
import { menuSpec } from './spec';
import { checkStates } from '../shell/checks';
import { defaultPrefs } from '../prefs';
import type { Win } from '../shell/window';

describe('check-mark synchronisation', () => {
  let sent: [string, unknown][] = [];
  beforeEach(() => {
    sent = [];
    vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
      const { cmd, args } = JSON.parse(init.body);
      sent.push([cmd, args]);
      return { text: async () => '{"ok":null}' };
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('sends only the states that differ from the last ones sent', async () => {
    const bar = new MenuBar();
    await bar.install(menuSpec({ writer: false, uvakcorrect: false }));
    expect(sent.map(([c]) => c)).toEqual(['shell.set_menu']);
    sent = [];
    bar.setChecked(new Map([['wrap', true], ['lineNumbers', false], ['notAnItem', true], ['spelling', true]]));
    await flush();
    // unchecked items start unchecked, unknown and absent items are never sent
    expect(sent).toEqual([['shell.set_checked', { id: 'wrap', checked: true }]]);
    sent = [];
    bar.setChecked(new Map([['wrap', true], ['lineNumbers', false]]));
    await flush();
    expect(sent).toEqual([]);
    // a clicked native item toggled itself: the true state is sent again
    bar.invalidate('wrap');
    bar.setChecked(new Map([['wrap', true]]));
    await flush();
    expect(sent).toEqual([['shell.set_checked', { id: 'wrap', checked: true }]]);
  });

  it('fills the recent-files submenu only when the menus hold one', async () => {
    const bar = new MenuBar();
    bar.setRecent(['/a']);
    await flush();
    expect(sent).toEqual([]);
    await bar.install(menuSpec({ writer: false, uvakcorrect: false }));
    bar.setRecent([]);
    await flush();
    expect(sent[1]).toEqual(['shell.set_submenu', { id: 'recent', items: [{ type: 'command', id: 'recent.none', label: '(aucun)', enabled: false }] }]);
  });
});

describe('desired check marks', () => {
  const win = (doc: object | null, prefs = {}, checker: object | null = null) =>
    ({ prefs: { ...defaultPrefs, ...prefs }, active: () => doc, checker }) as unknown as Win;
  const doc = { lang: 'python', encoding: 'utf-8', bom: true, eol: 'crlf', indent: { tabs: false, width: 3 } };

  it('follow the active document', () => {
    const s = checkStates(win(doc));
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

  it('follow the preferences and the checker', () => {
    const s = checkStates(win(null, { wrap: false, theme: 'dark', spelling: true }, { installed: true, enabled: false }));
    expect(s.get('wrap')).toBe(false);
    expect(s.get('theme.dark')).toBe(true);
    expect(s.get('theme.system')).toBe(false);
    expect(s.get('spelling')).toBe(false);
    expect(checkStates(win(null, {}, { installed: true, enabled: true })).get('spelling')).toBe(true);
    // without a document nothing of a document is checked
    expect([...s].filter(([id, on]) => on && /^(lang|enc|eol|indent)/.test(id))).toEqual([]);
  });
});
