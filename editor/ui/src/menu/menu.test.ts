import { describe, expect, it } from 'vitest';
import { buildNative, commandItems, deriveKeys, editorKey, menuSpec, plainLabel, recentItems, RepeatFilter } from './index';
import type { SpecMenu } from './spec';

const ids = (menus: SpecMenu[]) => menus.flatMap((m) => [...commandItems(m.items)].map((i) => i.id));
const topLabels = (menus: SpecMenu[]) => menus.map((m) => m.label);

describe('menu specification', () => {
  it('has the six menus, and the application menu first on a Mac', () => {
    expect(topLabels(menuSpec({ writer: false, uvakcorrect: false }))).toEqual([
      '&Fichier',
      '&Édition',
      '&Rechercher',
      '&Affichage',
      '&Outils',
      'Ai&de',
    ]);
    const mac = menuSpec({ writer: false, uvakcorrect: false, mac: true });
    expect(mac[0].label).toBe('UvakText');
    expect(ids([mac[0]])).toEqual(['about', 'preferences', 'quit']);
  });

  it('adds the word processor item and its separator only with the word processor', () => {
    const without = menuSpec({ writer: false, uvakcorrect: false })[0].items;
    const withIt = menuSpec({ writer: true, uvakcorrect: false })[0].items;
    expect(withIt.length - without.length).toBe(2);
    const at = withIt.findIndex((i) => i !== '-' && 'id' in i && i.id === 'openInWriter');
    expect(withIt[at + 1]).toBe('-');
    expect(withIt[at + 2]).toMatchObject({ id: 'print' });
  });

  it('adds the checker submenu and its separator only when the checker is installed', () => {
    const tools = (u: boolean) => menuSpec({ writer: false, uvakcorrect: u })[4].items;
    expect(tools(true).length - tools(false).length).toBe(2);
    expect(ids(menuSpec({ writer: false, uvakcorrect: false }))).not.toContain('spelling');
    expect(ids(menuSpec({ writer: false, uvakcorrect: true }))).toContain('spellInternational');
  });

  it('lists the languages, encodings (reopen without UTF-8 with BOM) and line endings', () => {
    const all = ids(menuSpec({ writer: true, uvakcorrect: true }));
    expect(all.filter((i) => i.startsWith('lang.'))).toHaveLength(30);
    expect(all.filter((i) => i.startsWith('enc.'))).toHaveLength(24);
    const reopen = all.filter((i) => i.startsWith('reopen.'));
    expect(reopen).toHaveLength(23);
    expect(reopen).not.toContain('reopen.1');
    expect(reopen).toContain('reopen.23');
    expect(all.filter((i) => i.startsWith('eol.'))).toEqual(['eol.lf', 'eol.crlf', 'eol.cr']);
    expect(new Set(all).size).toBe(all.length);
  });
});

describe('key bindings', () => {
  it.each([
    ['CmdOrCtrl+Shift+S', 'Mod-Shift-s'],
    ['Alt+Up', 'Alt-ArrowUp'],
    ['Alt+Down', 'Alt-ArrowDown'],
    ['Shift+F3', 'Shift-F3'],
    ['CmdOrCtrl+-', 'Mod--'],
    ['CmdOrCtrl+=', 'Mod-='],
    ['CmdOrCtrl+/', 'Mod-/'],
    ['Cmd+,', 'Mod-,'],
  ])('%s becomes %s', (accel, key) => {
    expect(editorKey(accel)).toBe(key);
  });

  it('follow the menus in order, then the six extra keys, each key once', () => {
    const keys = deriveKeys();
    const map = new Map(keys.map((k) => [k.key, k.command]));
    expect(keys[0]).toEqual({ key: 'Mod-n', command: 'new' });
    expect(map.get('F7')).toBe('spelling');
    expect(map.get('Mod-g')).toBe('gotoLine');
    expect(map.get('Mod-Shift-l')).toBe('selectAllMatches');
    expect(map.get('Alt-z')).toBe('wrap');
    expect(map.get('Mod-,')).toBe('preferences');
    expect(keys.slice(-6)).toEqual([
      { key: 'Mod-Shift-z', command: 'redo' },
      { key: 'Mod-+', command: 'zoomIn' },
      { key: 'Mod-Tab', command: 'nextTab' },
      { key: 'Mod-PageDown', command: 'nextTab' },
      { key: 'Mod-Shift-Tab', command: 'prevTab' },
      { key: 'Mod-PageUp', command: 'prevTab' },
    ]);
    expect(new Set(keys.map((k) => k.key)).size).toBe(keys.length);
    expect(keys.filter((k) => k.command === 'print')).toEqual([{ key: 'Mod-p', command: 'print' }]);
  });
});

describe('native menus', () => {
  it('turn mnemonics into plain labels and keep doubled ampersands as one', () => {
    expect(plainLabel('&Fichier')).toBe('Fichier');
    expect(plainLabel('Ai&de')).toBe('Aide');
    expect(plainLabel('R&&D && co')).toBe('R&D & co');
  });

  it('register every check item, unchecked, and mark the recent submenu', () => {
    const native = buildNative(menuSpec({ writer: false, uvakcorrect: false }));
    expect(native.menu.map((m) => m.label)).toEqual(['Fichier', 'Édition', 'Rechercher', 'Affichage', 'Outils', 'Aide']);
    expect(native.checks).toContain('wrap');
    expect(native.checks).toContain('lang.log');
    expect(native.checks).not.toContain('reopen.0');
    expect(native.recent).toBe(true);
    const file = native.menu[0].items;
    expect(file[4]).toEqual({ type: 'submenu', id: 'recent', label: 'Ouvrir un fichier récent', items: [] });
    expect(native.menu[1].items.slice(3, 6)).toEqual([{ type: 'cut' }, { type: 'copy' }, { type: 'paste' }]);
    expect(file[0]).toEqual({ type: 'command', id: 'new', label: 'Nouveau', accel: 'CmdOrCtrl+N' });
  });

  it('number the first nine recent files and show ampersands literally', () => {
    const paths = Array.from({ length: 10 }, (_, i) => `/d/R&D/f${i + 1}.txt`);
    const items = recentItems(paths);
    expect(items[0]).toEqual({ type: 'command', id: 'recent:/d/R&D/f1.txt', label: '1. f1.txt — /d/R&D/f1.txt' });
    expect(items[8]).toMatchObject({ label: '9. f9.txt — /d/R&D/f9.txt' });
    expect(items[9]).toMatchObject({ label: 'f10.txt — /d/R&D/f10.txt' });
    expect(items.slice(10)).toEqual([{ type: 'separator' }, { type: 'command', id: 'clearRecent', label: 'Effacer la liste' }]);
    expect(recentItems([])).toEqual([{ type: 'command', id: 'recent.none', label: '(aucun)', enabled: false }]);
  });

  it('show the bytes of a name that is not UTF-8 and keep the path itself in the command', () => {
    expect(recentItems(['/d/caf\uf7e9.txt'])[0]).toEqual({
      type: 'command',
      id: 'recent:/d/caf\uf7e9.txt',
      label: '1. caf\\xE9.txt — /d/caf\\xE9.txt',
    });
  });
});

describe('repeat filter', () => {
  it('drops the same command within 300 ms and lets it through afterwards', () => {
    const f = new RepeatFilter();
    expect(f.admit('save', 1000)).toBe(true);
    expect(f.admit('save', 1299)).toBe(false);
    expect(f.admit('save', 1300)).toBe(true);
  });

  it('only compares with the last command run', () => {
    const f = new RepeatFilter();
    expect(f.admit('save', 0)).toBe(true);
    expect(f.admit('new', 10)).toBe(true);
    expect(f.admit('save', 20)).toBe(true);
    expect(f.admit('save', 30)).toBe(false);
    // a dropped command does not restart the window
    expect(f.admit('save', 320)).toBe(true);
  });

  it.each([
    'undo',
    'redo',
    'zoomIn',
    'zoomReset',
    'findNext',
    'findPrev',
    'moveLineUp',
    'deleteLine',
    'duplicateLine',
    'nextTab',
    'prevTab',
  ])('lets %s repeat', (id) => {
    const f = new RepeatFilter();
    expect(f.admit(id, 0)).toBe(true);
    expect(f.admit(id, 1)).toBe(true);
  });
});
