// One menu bar per page: installs the native menus and keeps check marks and recent files in step.
import { shell } from '../bridge';
import { buildNative, recentItems, RECENT_SUBMENU } from './native';
import type { SpecMenu } from './spec';

export class MenuBar {
  private checkIds = new Set<string>();
  private sent = new Map<string, boolean>();
  private hasRecent = false;

  async install(spec: SpecMenu[]): Promise<void> {
    const native = buildNative(spec);
    this.checkIds = new Set(native.checks);
    this.sent = new Map(native.checks.map((id) => [id, false]));
    this.hasRecent = native.recent;
    await shell.setMenu(native.menu);
  }

  /** Makes this window's menu the one in force; each window of this shell carries its own menu bar. */
  activate(): void {}

  /** Touches a native item only when its desired state differs from the last one sent. */
  setChecked(states: Map<string, boolean>): void {
    for (const [id, on] of states) {
      if (!this.checkIds.has(id) || this.sent.get(id) === on) continue;
      this.sent.set(id, on);
      shell.setChecked(id, on).catch(() => this.sent.delete(id));
    }
  }

  /** Forgets the last state sent: a native check item toggles itself when clicked. */
  invalidate(id: string): void {
    this.sent.delete(id);
  }

  setRecent(paths: readonly string[]): void {
    if (!this.hasRecent) return;
    shell.setSubmenu(RECENT_SUBMENU, recentItems(paths)).catch(() => {});
  }
}
