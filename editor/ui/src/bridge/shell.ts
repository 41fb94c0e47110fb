// The window shell's operations, as the page calls them.
import { invoke } from './invoke';
import type { FileFilter, Menu, MenuItem } from './types';

const done = async (p: Promise<unknown>) => {
  await p;
};

export const shell = {
  setTitle: (title: string) => done(invoke('shell.set_title', { title })),
  destroy: () => done(invoke('shell.destroy')),
  closeAll: () => done(invoke('shell.close_all')),
  setTheme: (theme: 'dark' | 'light' | 'system') => done(invoke('shell.set_theme', { theme })),
  openDialog: (o: { title: string; directory?: string; multiple: boolean; filters: FileFilter[] }) =>
    invoke<string[]>('shell.open_dialog', o),
  saveDialog: (o: { title: string; directory?: string; name?: string; filters: FileFilter[] }) =>
    invoke<string | null>('shell.save_dialog', o),
  dirs: () => invoke<{ documents: string | null; home: string }>('shell.dirs'),
  setMenu: (menu: Menu) => done(invoke('shell.set_menu', { menu })),
  setChecked: (id: string, checked: boolean) => done(invoke('shell.set_checked', { id, checked })),
  setEnabled: (id: string, enabled: boolean) => done(invoke('shell.set_enabled', { id, enabled })),
  setSubmenu: (id: string, items: MenuItem[]) => done(invoke('shell.set_submenu', { id, items })),
  windows: () => invoke<string[]>('shell.windows'),
  label: () => invoke<string>('shell.label'),
};
