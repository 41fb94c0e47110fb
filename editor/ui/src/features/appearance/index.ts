// The system's appearance and the look of the page, of every editor and of the native window.
import { invoke, shell } from '../../bridge';
import { isDark } from '../../prefs';
import { editingCore, type Feature, type WindowContext } from '../../window';
import { applyLook, darkReady, loadDark, lookExtension, lookSlot } from './look';
import './panels.css';

export function appearance(): Feature {
  let systemDark = false;
  let systemReported = false;
  let lookKey = '';

  const dark = (ctx: WindowContext) => isDark(ctx.prefs, systemDark);

  async function refresh(): Promise<void> {
    const answer = await invoke<string | null>('system_theme').catch(() => null);
    if (answer === 'dark' || answer === 'light') {
      systemReported = true;
      systemDark = answer === 'dark';
    } else {
      systemReported = false;
      systemDark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
    }
  }

  /** Puts the page, every editor and the native window in the current look; does nothing when unchanged. */
  function apply(ctx: WindowContext): void {
    const d = dark(ctx);
    if (d && !darkReady()) {
      void loadDark().then(() => apply(ctx));
      return;
    }
    const key = JSON.stringify([ctx.prefs, d, systemReported]);
    if (key === lookKey) return;
    lookKey = key;
    const root = document.documentElement;
    root.classList.toggle('dark', d);
    root.style.colorScheme = d ? 'dark' : 'light';
    for (const doc of ctx.docs) applyLook(doc.view, { prefs: ctx.prefs, dark: d });
    const theme = ctx.prefs.theme === 'system' && !systemReported ? 'system' : d ? 'dark' : 'light';
    shell.setTheme(theme).catch(() => {});
    ctx.render();
  }

  async function follow(ctx: WindowContext): Promise<void> {
    // A window set to dark fetches its theme while the system's is asked.
    await Promise.all([refresh(), ctx.prefs.theme === 'dark' ? loadDark() : null]);
    if (dark(ctx)) await loadDark();
    apply(ctx);
  }

  return {
    name: 'appearance',
    editorExtension: (ctx) => lookSlot.of(lookExtension({ prefs: ctx.prefs, dark: dark(ctx) })),
    async onStart(ctx) {
      // Editors made before the editing core came take its highlighting and fold gutter when it comes.
      editingCore.whenLoaded(() => {
        for (const doc of ctx.docs) applyLook(doc.view, { prefs: ctx.prefs, dark: dark(ctx) });
      });
      await follow(ctx);
      ctx.listen('shell.theme_changed', () => follow(ctx));
      if (typeof matchMedia === 'function') {
        const query = matchMedia('(prefers-color-scheme: dark)');
        const changed = () => follow(ctx);
        query.addEventListener('change', changed);
        ctx.onTeardown(() => query.removeEventListener('change', changed));
      }
    },
    onFocus: (ctx) => void follow(ctx),
    onPrefs: (ctx) => apply(ctx),
  };
}
