// The status bar's buttons and their choosers: language, indentation, save encoding, line endings.
import { encodings, eols, sameEncoding } from '../../encoding';
import { lookup, languages } from '../../lang';
import { onActiveDoc, type Feature } from '../../window';
import { statusItems, type ChooserState } from './buttons';
import { chooseEncoding, chooseEol, chooseIndent, preferredIndentChanged } from './settings';

export function choosers(): Feature {
  const state: ChooserState = {
    open: null,
    set(ctx, open) {
      this.open = open;
      ctx.render();
    },
  };
  return {
    name: 'choosers',
    commands: [
      {
        prefix: 'lang.',
        run: onActiveDoc((ctx, doc, id) => {
          if (lookup(id).id === id) ctx.setLanguage(doc, id, false);
        }),
      },
      { prefix: 'enc.', run: onActiveDoc(chooseEncoding) },
      { prefix: 'eol.', run: onActiveDoc(chooseEol) },
      { prefix: 'indent.', run: onActiveDoc(chooseIndent) },
    ],
    statusItems: statusItems(state),
    onPrefs: preferredIndentChanged,
    onActivated: (ctx) => {
      if (state.open) state.set(ctx, null);
    },
    *checkMarks(ctx) {
      const doc = ctx.active();
      for (const l of languages) yield [`lang.${l.id}`, doc?.lang === l.id];
      for (const [n, e] of encodings.entries())
        yield [`enc.${n}`, !!doc && sameEncoding(doc.encoding, doc.bom, e.encoding, e.bom)];
      for (const e of eols) yield [`eol.${e.id}`, doc?.eol === e.id];
      yield ['indent.tabs', !!doc?.indent.tabs];
      yield ['indent.spaces', !!doc && !doc.indent.tabs];
      for (const n of [2, 3, 4, 8]) yield [`indent.w.${n}`, doc?.indent.width === n];
    },
  };
}
