// The French grammar checker: its status, the menus while it is installed, each document's mode and
// remarks, the status bar button and the checker's commands.
import { Compartment, type Extension } from '@codemirror/state';
import { invoke } from '../../bridge';
import type { Doc } from '../../doc';
import type { Prefs } from '../../prefs';
import { later, normalizeError, type Feature, type WindowContext } from '../../window';
import { decideMode, type CheckerStatus, type CheckMode } from './mode';
import { IgnoreList } from './ignored';
import { checkerButton } from './button';
import './grammar.css';

export type { CheckerStatus, CheckMode } from './mode';

const notEnabled =
  'UvakCorrect est installé, mais pas activé pour UvakText. Ouvrez UvakCorrect → Paramètres → Intégration et cochez UvakText.';
const notInstalled = "UvakCorrect n'est pas installé.";

// The diagnostics facility and the remark source come with the first document checked.
const checking = later(() => import('./source'));

export function grammar(): Feature {
  let checker: CheckerStatus | null = null;
  const ignored = new IgnoreList();
  // Each document's mode in force, "off" until it is checked, the mode it was last given (in force once
  // the source has come), and its remarks slot: empty while the mode is "off".
  const modes = new WeakMap<Doc, CheckMode>();
  const modeOf = (doc: Doc): CheckMode => modes.get(doc) ?? 'off';
  const wanted = new WeakMap<Doc, CheckMode>();
  const slots = new WeakMap<Doc, Compartment>();
  // Each document's source in force, by a token of its own.
  const sources = new WeakMap<Doc, object>();

  const readStatus = () => invoke<CheckerStatus>('uvakcorrect_status').catch(() => null);

  function apply(ctx: WindowContext, doc: Doc): void {
    const mode = decideMode(ctx.prefs, checker, doc.lang, doc.view.state.doc.length);
    const slot = slots.get(doc);
    if (mode === (wanted.get(doc) ?? 'off') || !slot) return;
    wanted.set(doc, mode);
    const token = {};
    sources.set(doc, token);
    const current = () => sources.get(doc) === token && ctx.docs.includes(doc);
    const install = (source: Extension) => {
      modes.set(doc, mode);
      doc.view.dispatch({ effects: slot.reconfigure(source) });
      ctx.render();
    };
    if (mode === 'off') return install([]);
    const source = (m: NonNullable<typeof checking.value>) => m.remarkSource(ctx, doc, mode === 'intl', ignored, current);
    if (checking.value) return install(source(checking.value));
    checking.load().then(
      (m) => current() && install(source(m)),
      (error) => {
        console.error('uvakcorrect', error);
        if (current()) wanted.delete(doc);
      },
    );
  }

  const applyAll = (ctx: WindowContext) => ctx.docs.forEach((d) => apply(ctx, d));

  async function refresh(ctx: WindowContext): Promise<void> {
    const status = await readStatus();
    const wasInstalled = !!checker?.installed;
    checker = status;
    applyAll(ctx);
    if (!!status?.installed !== wasInstalled) await ctx.installMenus();
    ctx.render();
  }

  function toggle(key: 'spelling' | 'spellInternational') {
    return (ctx: WindowContext) => {
      if (checker?.enabled) ctx.setPrefs({ ...ctx.prefs, [key]: !ctx.prefs[key] }, true);
      else ctx.inform('UvakCorrect', checker?.installed ? notEnabled : notInstalled);
    };
  }

  async function openApp(ctx: WindowContext): Promise<void> {
    try {
      await invoke('uvakcorrect_open');
    } catch (error) {
      await ctx.inform('UvakCorrect', normalizeError(error).message);
    }
  }

  return {
    name: 'grammar',
    commands: [
      { id: 'spelling', run: toggle('spelling') },
      { id: 'spellInternational', run: toggle('spellInternational') },
      { id: 'uvakcorrectApp', run: openApp },
    ],
    menuFlags: () => ({ uvakcorrect: !!checker?.installed }),
    *checkMarks(ctx) {
      yield ['spelling', ctx.prefs.spelling && !!checker?.enabled];
      yield ['spellInternational', ctx.prefs.spellInternational];
    },
    statusItems: [checkerButton(() => checker, modeOf)],
    editorExtension(_ctx, doc) {
      const slot = new Compartment();
      slots.set(doc, slot);
      return slot.of([]);
    },
    async onStart() {
      checker = await readStatus();
    },
    onFocus: (ctx) => void refresh(ctx),
    onDocCreated: apply,
    onLanguage: apply,
    onPrefs(ctx, previous: Prefs) {
      if (previous.spelling !== ctx.prefs.spelling || previous.spellInternational !== ctx.prefs.spellInternational) applyAll(ctx);
    },
    snapshot: (doc) => ({ spell: modeOf(doc) }),
    endCheckPause: (ctx) => ctx.docs.forEach((d) => modeOf(d) !== 'off' && checking.value?.checkNow(d.view)),
  };
}
