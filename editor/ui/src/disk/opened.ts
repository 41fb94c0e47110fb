// A file's record as the backend read it, made into a document's fields: the same on opening and on
// reading the file again.
import type { Opened } from '../bridge';
import { shownPath, type Banner, type Doc } from '../doc';
import { encodingLabel, eolShort } from '../encoding';

/** The banner of a file beside which a save cut short left the copy of its text. */
export function leftoverBanner(copy: string): Banner {
  return {
    kind: 'warn',
    text: `Un enregistrement de ce fichier a été interrompu : le texte complet de cet enregistrement est dans ${shownPath(copy)}. Le fichier est affiché tel qu'il est sur le disque. Ouvrez la copie pour la vérifier ou supprimez-la ; l'enregistrer de nouveau la remplace.`,
    buttons: [
      { label: 'Ouvrir la copie', command: 'leftover.open' },
      { label: 'Supprimer la copie', command: 'leftover.remove' },
    ],
  };
}

function bannerFor(opened: Opened): Banner | null {
  // Comes first: the text of the last save may be nowhere else.
  if (opened.leftover) return leftoverBanner(opened.leftover);
  if (opened.lossy)
    return {
      kind: 'warn',
      text: `Certains octets ne sont pas valides en ${encodingLabel(opened.encoding, opened.bom)} : ils sont affichés « � » et seraient perdus à l'enregistrement. Essayez Outils → Rouvrir avec l'encodage.`,
    };
  if (opened.rewritten)
    return {
      kind: 'info',
      text: `${opened.rewritten === 1 ? 'Un caractère' : `${opened.rewritten} caractères`} de ce fichier ${opened.rewritten === 1 ? 'serait enregistré' : 'seraient enregistrés'} en ${encodingLabel(opened.encoding, opened.bom)} avec d'autres octets que ceux lus, même sans modification. Le sélecteur d'encodage de la barre d'état permet d'en choisir un autre.`,
    };
  if (opened.mixed_eol)
    return { kind: 'warn', text: `Fins de ligne mélangées : elles seront enregistrées en ${eolShort(opened.eol)}.` };
  if (opened.readonly)
    return {
      kind: 'info',
      text: 'Lecture seule : vous ne pouvez pas modifier ce fichier. Utilisez « Enregistrer sous… » pour en garder une copie.',
    };
  return null;
}

/** The fields a document takes from a reading of its file, its banner included (none when all went well). */
export function openedFields(opened: Opened): Pick<Doc, 'encoding' | 'bom' | 'eol' | 'stat' | 'readonly' | 'banner'> {
  return {
    encoding: opened.encoding,
    bom: opened.bom,
    eol: opened.eol,
    stat: opened.stat,
    readonly: opened.readonly,
    banner: bannerFor(opened),
  };
}
