// The French grammar checker: its status, the menus while it is installed, and the documents' remarks.
import { invoke } from '../../bridge';
import type { Feature, WindowContext } from '../../window';

export interface CheckerStatus {
  installed: boolean;
  enabled: boolean;
  version?: string;
}

export function grammar(): Feature {
  let checker: CheckerStatus | null = null;

  async function refresh(ctx: WindowContext): Promise<void> {
    const status = await invoke<CheckerStatus>('uvakcorrect_status').catch(() => null);
    const wasInstalled = !!checker?.installed;
    checker = status;
    if (!!status?.installed !== wasInstalled) await ctx.installMenus();
    ctx.render();
  }

  return {
    name: 'grammar',
    // The remarks and the checker's commands arrive with their own work; until then these do nothing.
    commands: [
      { id: 'spelling', run: () => {} },
      { id: 'spellInternational', run: () => {} },
      { id: 'uvakcorrectApp', run: () => {} },
    ],
    menuFlags: () => ({ uvakcorrect: !!checker?.installed }),
    *checkMarks(ctx) {
      yield ['spelling', ctx.prefs.spelling && !!checker?.enabled];
      yield ['spellInternational', ctx.prefs.spellInternational];
    },
    async onStart() {
      checker = await invoke<CheckerStatus>('uvakcorrect_status').catch(() => null);
    },
    onFocus: (ctx) => void refresh(ctx),
  };
}
