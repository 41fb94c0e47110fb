// The banners of a document whose file another program changed or removed.
import type { Banner } from '../doc';

export const deleted: Banner = {
  kind: 'deleted',
  text: 'Le fichier a été supprimé ou déplacé sur le disque. Enregistrez pour le recréer.',
};

export function changed(modified: boolean): Banner {
  return {
    kind: 'changed',
    text: `Le fichier a été modifié par un autre programme. Recharger ?${modified ? ' (vos modifications seraient perdues)' : ''}`,
    buttons: [
      { label: 'Recharger', command: 'banner.reload' },
      { label: 'Ignorer', command: 'banner.hide' },
    ],
  };
}
