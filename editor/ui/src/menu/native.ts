// Turning the menu specification into the shell's native menu description.
import type { Menu, MenuItem } from '../bridge';
import { shownPath } from '../doc';
import type { SpecItem, SpecMenu } from './spec';

export const RECENT_SUBMENU = 'recent';

/** The shell shows labels literally: "&" marks a mnemonic, "&&" a literal ampersand. */
export function plainLabel(label: string): string {
  return label.replace(/&(&?)/g, (_, lit) => lit);
}

const predefined: Record<string, MenuItem['type']> = { Cut: 'cut', Copy: 'copy', Paste: 'paste' };

export interface NativeMenu {
  menu: Menu;
  checks: string[];
  recent: boolean;
}

export function buildNative(spec: SpecMenu[]): NativeMenu {
  const checks: string[] = [];
  let recent = false;
  const build = (items: SpecItem[]): MenuItem[] => {
    const out: MenuItem[] = [];
    for (const item of items) {
      if (item === '-') out.push({ type: 'separator' });
      else if ('predefined' in item) {
        const type = predefined[item.predefined];
        if (type) out.push({ type } as MenuItem);
      } else if ('dynamic' in item) continue;
      else if ('submenu' in item) {
        const holdsRecent = item.items.some((i) => i !== '-' && 'dynamic' in i);
        if (holdsRecent) recent = true;
        const sub: MenuItem = { type: 'submenu', label: plainLabel(item.submenu), items: build(item.items) };
        if (holdsRecent) sub.id = RECENT_SUBMENU;
        out.push(sub);
      } else if (item.check) {
        checks.push(item.id);
        out.push({
          type: 'check',
          id: item.id,
          label: plainLabel(item.label),
          checked: false,
          ...(item.accel ? { accel: item.accel } : {}),
        });
      } else {
        out.push({ type: 'command', id: item.id, label: plainLabel(item.label), ...(item.accel ? { accel: item.accel } : {}) });
      }
    }
    return out;
  };
  const menu = spec.map((m) => ({ label: plainLabel(m.label), items: build(m.items) }));
  return { menu, checks, recent };
}

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/** The recent-files entries as the menu specification writes them (ampersands doubled). */
export function recentLabels(paths: readonly string[]): { id: string; label: string }[] {
  return paths.map((path, r) => {
    const text = shownPath(`${baseName(path)} — ${path}`);
    return { id: `recent:${path}`, label: (r < 9 ? `${r + 1}. ${text}` : text).replace(/&/g, '&&') };
  });
}

export function recentItems(paths: readonly string[]): MenuItem[] {
  if (paths.length === 0) return [{ type: 'command', id: 'recent.none', label: '(aucun)', enabled: false }];
  return [
    ...recentLabels(paths).map((r): MenuItem => ({ type: 'command', id: r.id, label: plainLabel(r.label) })),
    { type: 'separator' },
    { type: 'command', id: 'clearRecent', label: 'Effacer la liste' },
  ];
}
