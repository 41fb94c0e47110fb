// The preferences: view switches, theme, zoom and the preferences dialog.
import type { CommandRow, Feature } from '../../window';

const switches = ['wrap', 'lineNumbers', 'highlightLine', 'showWhitespace'] as const;

export function preferences(): Feature {
  // The switches, zoom, themes and the dialog arrive with their own work; until then they do nothing.
  const later: CommandRow[] = [...switches, 'zoomIn', 'zoomOut', 'zoomReset', 'preferences'].map((id) => ({ id, run: () => {} }));
  return {
    name: 'preferences',
    commands: [...later, { prefix: 'theme.', run: () => {} }],
    *checkMarks(ctx) {
      for (const key of switches) yield [key, ctx.prefs[key]];
      for (const theme of ['system', 'light', 'dark']) yield [`theme.${theme}`, ctx.prefs.theme === theme];
    },
  };
}
