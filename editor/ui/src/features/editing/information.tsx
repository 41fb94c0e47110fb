// The three information dialogs: document statistics, About and Licences.
import type { Doc } from '../../doc';
import { encodingLabel, eolShort } from '../../encoding';
import type { WindowContext } from '../../window';
import { components } from './licenses';
import { formatSize, tallyPieces } from './statistics';

const count = new Intl.NumberFormat('fr-CA');

/** The rows of the statistics of a document as it stands now. */
export async function statisticsRows(doc: Doc, counted?: (units: number) => void): Promise<[string, string][]> {
  const state = doc.view.state;
  const tally = await tallyPieces(state.doc.iter(), undefined, counted);
  const selected = state.selection.ranges.reduce((sum, r) => sum + r.to - r.from, 0);
  const rows: [string, string][] = [
    ['Lignes', count.format(state.doc.lines)],
    ['Mots', count.format(tally.words)],
    ['Caractères', count.format(tally.codePoints)],
    ['Caractères hors espaces', count.format(tally.nonBlank)],
  ];
  if (selected > 0) rows.push(['Sélection', `${count.format(selected)} caractères`]);
  if (doc.stat?.exists) rows.push(['Taille sur le disque', formatSize(doc.stat.size)]);
  rows.push(['Encodage', `${encodingLabel(doc.encoding, doc.bom)}, ${eolShort(doc.eol)}`]);
  return rows;
}

export async function showStatistics(ctx: WindowContext, doc: Doc): Promise<void> {
  const work = ctx.beginWork();
  const total = doc.view.state.doc.length;
  work.show('Statistiques…');
  let rows: [string, string][];
  try {
    rows = await statisticsRows(doc, (units) => work.show(`Statistiques : ${Math.floor((units * 100) / total)} %`));
  } finally {
    work.end();
  }
  await ctx.inform(
    'Statistiques du document',
    <table class="stats">
      <tbody>
        {rows.map(([name, value]) => (
          <tr key={name}>
            <th scope="row">{name}</th>
            <td>{value}</td>
          </tr>
        ))}
      </tbody>
    </table>,
  );
}

export function showAbout(ctx: WindowContext): Promise<string> {
  return ctx.inform(
    "À propos d'UvakText",
    <div class="about">
      <img src="/uvaktext.svg" width={64} height={64} alt="" />
      <div>
        <h3>UvakText {ctx.appInfo.version}</h3>
        <p>Éditeur de texte de l'écosystème Evrane.</p>
        <p>Sans compte, sans télémétrie, fonctionne hors ligne.</p>
        <p class="notice">© Evrane. Distribué gratuitement par Evrane ; tous droits réservés.</p>
      </div>
    </div>,
  );
}

export function showLicenses(ctx: WindowContext): Promise<string> {
  return ctx.inform(
    'Licences',
    <>
      <p>
        UvakText est un logiciel d'Evrane, distribué gratuitement sous sa propre licence. Il contient les composants libres
        suivants, chacun sous sa licence :
      </p>
      <ul class="licenses">
        {components.map((c) => (
          <li key={c.name}>
            {c.name} — {c.licence}
          </li>
        ))}
      </ul>
    </>,
  );
}
