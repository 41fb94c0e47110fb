// What each chooser lists, and how its filter and keyboard pick among the items.
import type { Doc } from '../../doc';
import { encodings, eols, sameEncoding } from '../../encoding';
import { languages } from '../../lang';

export type ChooserKind = 'lang' | 'indent' | 'encoding' | 'reopen' | 'eol';

/** A command to dispatch (or "reopen", which switches choosers), or a caption when `header` is set. */
export interface ChooserItem {
  id: string;
  label: string;
  header?: boolean;
  checked?: boolean;
}

const caption = (label: string): ChooserItem => ({ id: '', label, header: true });

export function itemsFor(kind: ChooserKind, doc: Doc): ChooserItem[] {
  switch (kind) {
    case 'lang':
      return languages.map((l) => ({ id: `lang.${l.id}`, label: l.name, checked: doc.lang === l.id }));
    case 'encoding':
      return [
        caption("Enregistrer avec l'encodage"),
        ...encodings.map((e, n) => ({
          id: `enc.${n}`,
          label: e.label,
          checked: sameEncoding(doc.encoding, doc.bom, e.encoding, e.bom),
        })),
        ...(doc.path ? [caption('Autre'), { id: 'reopen', label: 'Rouvrir avec un autre encodage…' }] : []),
      ];
    case 'reopen':
      return [
        caption("Rouvrir avec l'encodage"),
        ...encodings.flatMap((e, n) => (e.encoding === 'UTF-8' && e.bom ? [] : [{ id: `reopen.${n}`, label: e.label }])),
      ];
    case 'eol':
      return eols.map((e) => ({ id: `eol.${e.id}`, label: e.label, checked: doc.eol === e.id }));
    case 'indent':
      return [
        { id: 'indent.spaces', label: 'Espaces', checked: !doc.indent.tabs },
        { id: 'indent.tabs', label: 'Tabulations', checked: doc.indent.tabs },
        caption('Largeur'),
        ...[2, 3, 4, 8].map((n) => ({ id: `indent.w.${n}`, label: String(n), checked: doc.indent.width === n })),
      ];
  }
}

/** The items a filter keeps: labels containing its trimmed text in any case; captions go while filtering. */
export function filtered(items: readonly ChooserItem[], filter: string): ChooserItem[] {
  const wanted = filter.trim().toLowerCase();
  if (!wanted) return [...items];
  return items.filter((i) => !i.header && i.label.toLowerCase().includes(wanted));
}

/** The highlight after an arrow key, among the selectable items, wrapping at both ends; -1 is none. */
export function moveHighlight(items: readonly ChooserItem[], current: number, step: 1 | -1): number {
  const selectable = items.flatMap((item, i) => (item.header ? [] : [i]));
  if (selectable.length === 0) return -1;
  const at = selectable.indexOf(current);
  if (at < 0) return step === 1 ? selectable[0] : selectable[selectable.length - 1];
  return selectable[(at + step + selectable.length) % selectable.length];
}

/** What Enter chooses: the highlighted item, or the only one left when nothing is highlighted. */
export function enterChoice(items: readonly ChooserItem[], highlight: number): ChooserItem | null {
  const item = items[highlight];
  if (item && !item.header) return item;
  const selectable = items.filter((i) => !i.header);
  return selectable.length === 1 ? selectable[0] : null;
}
