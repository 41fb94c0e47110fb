// The status bar's buttons that open the choosers, and the open chooser.
import { encodingLabel, eolShort } from '../../encoding';
import { lookup } from '../../lang';
import type { WindowContext } from '../../window';
import { itemsFor, type ChooserItem, type ChooserKind } from './items';
import { Popup } from './popup';

/** The chooser that is open in a window, if any: its kind, the button's left edge and the button. */
export interface Open {
  kind: ChooserKind;
  left: number;
  opener: HTMLElement | null;
}

export interface ChooserState {
  open: Open | null;
  set(ctx: WindowContext, open: Open | null): void;
}

export function statusItems(state: ChooserState) {
  function Buttons({ ctx }: { ctx: WindowContext }) {
    const doc = ctx.active();
    if (!doc) return null;
    const toggle = (kind: ChooserKind) => (e: MouseEvent) => {
      const button = e.currentTarget as HTMLElement;
      const same = state.open && (state.open.kind === kind || (kind === 'encoding' && state.open.kind === 'reopen'));
      state.set(ctx, same ? null : { kind, left: button.getBoundingClientRect().left, opener: button });
    };
    return (
      <>
        <button class="sb" title="Langage (coloration syntaxique)" onClick={toggle('lang')}>
          {lookup(doc.lang).name}
        </button>
        <button class="sb" title="Indentation" onClick={toggle('indent')}>
          {doc.indent.tabs ? 'Tabulations' : 'Espaces'} : {doc.indent.width || ctx.prefs.indentWidth}
        </button>
        <button class="sb" title="Encodage (cliquer pour changer)" onClick={toggle('encoding')}>
          {encodingLabel(doc.encoding, doc.bom)}
        </button>
        <button class="sb" title="Fins de ligne (cliquer pour changer)" onClick={toggle('eol')}>
          {eolShort(doc.eol)}
        </button>
      </>
    );
  }

  function Chooser({ ctx }: { ctx: WindowContext }) {
    const doc = ctx.active();
    const open = state.open;
    if (!doc || !open) return null;
    const close = () => {
      state.set(ctx, null);
      ctx.active()?.view.focus();
    };
    const choose = (item: ChooserItem) => {
      if (item.id === 'reopen') {
        state.set(ctx, { ...open, kind: 'reopen' });
        return;
      }
      close();
      ctx.dispatch(item.id);
    };
    return (
      <Popup
        key={open.kind}
        items={itemsFor(open.kind, doc)}
        left={open.left}
        filterable={open.kind === 'lang'}
        opener={open.opener}
        choose={choose}
        close={close}
      />
    );
  }

  return [Buttons, Chooser];
}
