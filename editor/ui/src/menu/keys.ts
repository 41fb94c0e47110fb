// Key bindings derived from the menus' accelerators, for the editor component (ahead of its own).
import { commandItems, menuSpec } from './spec';

export interface KeySpec {
  key: string;
  command: string;
}

/** "CmdOrCtrl+Shift+S" as the editor component names keys: "Mod-Shift-s". */
export function editorKey(accel: string): string {
  return accel
    .split('+')
    .map((part) => {
      if (part === 'CmdOrCtrl' || part === 'Cmd') return 'Mod';
      if (part === 'Up') return 'ArrowUp';
      if (part === 'Down') return 'ArrowDown';
      return part.length === 1 ? part.toLowerCase() : part;
    })
    .join('-');
}

/** Computed once per page from the menus with every optional part present, so that F7 is always bound. */
export function deriveKeys(): KeySpec[] {
  const out: KeySpec[] = [];
  const seen = new Set<string>();
  const add = (key: string, command: string) => {
    if (seen.has(key)) return;
    seen.add(key);
    out.push({ key, command });
  };
  for (const menu of menuSpec({ writer: true, uvakcorrect: true }))
    for (const item of commandItems(menu.items)) if (item.accel) add(editorKey(item.accel), item.id);
  add('Mod-Shift-z', 'redo');
  add('Mod-+', 'zoomIn');
  add('Mod-Tab', 'nextTab');
  add('Mod-PageDown', 'nextTab');
  add('Mod-Shift-Tab', 'prevTab');
  add('Mod-PageUp', 'prevTab');
  return out;
}
