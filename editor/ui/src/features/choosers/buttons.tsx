// The status bar's buttons that open the choosers.
import { encodingLabel, eolShort } from '../../encoding';
import { lookup } from '../../lang';
import type { WindowContext } from '../../window';

export type Chooser = 'lang' | 'indent' | 'encoding' | 'eol';

export function Buttons({ ctx }: { ctx: WindowContext }) {
  const doc = ctx.active();
  if (!doc) return null;
  // The choosers themselves arrive with their own work; until then a press opens nothing.
  const chooser = (_kind: Chooser) => () => {};
  return (
    <>
      <button class="sb" title="Langage (coloration syntaxique)" onClick={chooser('lang')}>
        {lookup(doc.lang).name}
      </button>
      <button class="sb" title="Indentation" onClick={chooser('indent')}>
        {doc.indent.tabs ? 'Tabulations' : 'Espaces'} : {doc.indent.width || ctx.prefs.indentWidth}
      </button>
      <button class="sb" title="Encodage (cliquer pour changer)" onClick={chooser('encoding')}>
        {encodingLabel(doc.encoding, doc.bom)}
      </button>
      <button class="sb" title="Fins de ligne (cliquer pour changer)" onClick={chooser('eol')}>
        {eolShort(doc.eol)}
      </button>
    </>
  );
}
