// The preferences: view switches, theme, zoom, the preferences dialog and the delayed save.
import { invoke } from '../../bridge';
import { normalizePrefs, zoomBy, type Prefs } from '../../prefs';
import { later, type CommandRow, type Feature, type WindowContext } from '../../window';
import './prefs.css';

const dialog = later(() => import('./dialog'));

const switches = ['wrap', 'lineNumbers', 'highlightLine', 'showWhitespace'] as const;
const themes = ['system', 'light', 'dark'] as const;

// A burst of changes (typing a font name, a held zoom key) is stored once, this long after the last.
const SAVE_DELAY_MS = 300;

/** Applies a changed record with saving; every change goes through the normalisation. */
export function change(ctx: WindowContext, edit: Partial<Prefs>): void {
  ctx.setPrefs(normalizePrefs({ ...ctx.prefs, ...edit }), true);
}

export function preferences(): Feature {
  let pending: { timer: ReturnType<typeof setTimeout>; record: Prefs } | null = null;

  function save(): void {
    if (pending === null) return;
    const { timer, record } = pending;
    clearTimeout(timer);
    pending = null;
    invoke('prefs_save', { prefs: record }).catch((error) => console.error('préférences', error));
  }

  function scheduleSave(record: Prefs): void {
    if (pending !== null) clearTimeout(pending.timer);
    pending = { timer: setTimeout(save, SAVE_DELAY_MS), record };
  }

  const zoom = (steps: number) => (ctx: WindowContext) => change(ctx, { zoom: zoomBy(ctx.prefs.zoom, steps) });

  const commands: CommandRow[] = [
    ...switches.map((key) => ({ id: key, run: (ctx: WindowContext) => change(ctx, { [key]: !ctx.prefs[key] }) })),
    {
      prefix: 'theme.',
      run: (ctx, value) => {
        if ((themes as readonly string[]).includes(value)) change(ctx, { theme: value as Prefs['theme'] });
      },
    },
    { id: 'zoomIn', run: zoom(1) },
    { id: 'zoomOut', run: zoom(-1) },
    { id: 'zoomReset', run: zoom(0) },
    {
      id: 'preferences',
      run: (ctx) => dialog.use((m) => m.preferencesDialog(ctx)),
    },
  ];

  return {
    name: 'preferences',
    commands,
    *checkMarks(ctx) {
      for (const key of switches) yield [key, ctx.prefs[key]];
      for (const theme of themes) yield [`theme.${theme}`, ctx.prefs.theme === theme];
    },
    onPrefs(ctx, _previous, stored) {
      if (stored) scheduleSave(ctx.prefs);
    },
    endPause: save,
  };
}
