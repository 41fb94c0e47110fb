// The menus as data: the native menus, the key bindings and the check marks all come from here.
import { languages } from '../lang';
import { encodings, eols } from '../encoding';

export type SpecItem =
  | '-'
  | { id: string; label: string; accel?: string; check?: boolean }
  | { submenu: string; items: SpecItem[] }
  | { predefined: 'Cut' | 'Copy' | 'Paste' | 'Hide' | 'HideOthers'; label?: string }
  | { dynamic: 'recent' };

export interface SpecMenu {
  label: string;
  items: SpecItem[];
}

export interface SpecFlags {
  writer: boolean;
  uvakcorrect: boolean;
  mac?: boolean;
}

const cmd = (id: string, label: string, accel?: string): SpecItem => (accel ? { id, label, accel } : { id, label });
const check = (id: string, label: string, accel?: string): SpecItem =>
  accel ? { id, label, accel, check: true } : { id, label, check: true };

export function menuSpec(flags: SpecFlags): SpecMenu[] {
  const file: SpecItem[] = [
    cmd('new', 'Nouveau', 'CmdOrCtrl+N'),
    cmd('newWindow', 'Nouvelle fenêtre', 'CmdOrCtrl+Shift+N'),
    '-',
    cmd('open', 'Ouvrir…', 'CmdOrCtrl+O'),
    { submenu: 'Ouvrir un fichier récent', items: [{ dynamic: 'recent' }] },
    cmd('recovery.open', 'Documents récupérés…'),
    '-',
    cmd('save', 'Enregistrer', 'CmdOrCtrl+S'),
    cmd('saveAs', 'Enregistrer sous…', 'CmdOrCtrl+Shift+S'),
    cmd('saveAll', 'Enregistrer tout', 'CmdOrCtrl+Alt+S'),
    cmd('reload', 'Recharger', 'CmdOrCtrl+R'),
    '-',
    ...(flags.writer ? [cmd('openInWriter', 'Ouvrir dans UvakWriter'), '-' as const] : []),
    cmd('print', 'Imprimer…', 'CmdOrCtrl+P'),
    '-',
    cmd('closeTab', "Fermer l'onglet", 'CmdOrCtrl+W'),
    cmd('closeWindow', 'Fermer la fenêtre', 'CmdOrCtrl+Shift+W'),
    cmd('quit', 'Quitter', 'CmdOrCtrl+Q'),
  ];
  const edit: SpecItem[] = [
    cmd('undo', 'Annuler', 'CmdOrCtrl+Z'),
    cmd('redo', 'Rétablir', 'CmdOrCtrl+Y'),
    '-',
    { predefined: 'Cut' },
    { predefined: 'Copy' },
    { predefined: 'Paste' },
    cmd('selectAll', 'Tout sélectionner', 'CmdOrCtrl+A'),
    '-',
    cmd('duplicateLine', 'Dupliquer la ligne', 'CmdOrCtrl+Shift+D'),
    cmd('deleteLine', 'Supprimer la ligne', 'CmdOrCtrl+Shift+K'),
    cmd('moveLineUp', 'Monter la ligne', 'Alt+Up'),
    cmd('moveLineDown', 'Descendre la ligne', 'Alt+Down'),
    cmd('toggleComment', 'Commenter ou décommenter', 'CmdOrCtrl+/'),
    '-',
    {
      submenu: 'Transformer',
      items: [
        cmd('upper', 'MAJUSCULES'),
        cmd('lower', 'minuscules'),
        '-',
        cmd('sortAsc', 'Trier les lignes (A → Z)'),
        cmd('sortDesc', 'Trier les lignes (Z → A)'),
        '-',
        cmd('trimTrailing', 'Retirer les espaces en fin de ligne'),
        cmd('tabsToSpaces', 'Tabulations → espaces'),
        cmd('spacesToTabs', 'Espaces → tabulations'),
      ],
    },
  ];
  const search: SpecItem[] = [
    cmd('find', 'Rechercher…', 'CmdOrCtrl+F'),
    cmd('replace', 'Remplacer…', 'CmdOrCtrl+H'),
    cmd('findNext', 'Occurrence suivante', 'F3'),
    cmd('findPrev', 'Occurrence précédente', 'Shift+F3'),
    cmd('selectAllMatches', 'Sélectionner toutes les occurrences', 'CmdOrCtrl+Shift+L'),
    '-',
    cmd('gotoLine', 'Aller à la ligne…', 'CmdOrCtrl+G'),
  ];
  const view: SpecItem[] = [
    check('wrap', 'Retour à la ligne automatique', 'Alt+Z'),
    check('lineNumbers', 'Numéros de ligne'),
    check('highlightLine', 'Mettre en évidence la ligne courante'),
    check('showWhitespace', 'Afficher les espaces et tabulations'),
    '-',
    {
      submenu: 'Thème',
      items: [check('theme.system', 'Suivre le système'), check('theme.light', 'Clair'), check('theme.dark', 'Sombre')],
    },
    '-',
    cmd('zoomIn', 'Zoom avant', 'CmdOrCtrl+='),
    cmd('zoomOut', 'Zoom arrière', 'CmdOrCtrl+-'),
    cmd('zoomReset', 'Taille normale', 'CmdOrCtrl+0'),
  ];
  const tools: SpecItem[] = [
    { submenu: 'Langage', items: languages.map((l) => check(`lang.${l.id}`, l.name)) },
    '-',
    { submenu: "Encodage à l'enregistrement", items: encodings.map((e, n) => check(`enc.${n}`, e.label)) },
    {
      submenu: "Rouvrir avec l'encodage",
      items: encodings.flatMap((e, n) => (e.encoding === 'UTF-8' && e.bom ? [] : [cmd(`reopen.${n}`, e.label)])),
    },
    { submenu: 'Fins de ligne', items: eols.map((e) => check(`eol.${e.id}`, e.label)) },
    {
      submenu: 'Indentation',
      items: [
        check('indent.spaces', 'Espaces'),
        check('indent.tabs', 'Tabulations'),
        '-',
        ...[2, 3, 4, 8].map((n) => check(`indent.w.${n}`, `Largeur : ${n}`)),
      ],
    },
    '-',
    ...(flags.uvakcorrect
      ? [
          {
            submenu: 'UvakCorrect',
            items: [
              check('spelling', 'Corriger le français', 'F7'),
              check('spellInternational', 'Français international (sinon québécois)'),
              '-' as const,
              cmd('uvakcorrectApp', 'Ouvrir UvakCorrect…'),
            ],
          },
          '-' as const,
        ]
      : []),
    cmd('stats', 'Statistiques du document…'),
    cmd('preferences', 'Préférences…', 'CmdOrCtrl+,'),
  ];
  const help: SpecItem[] = [cmd('about', "À propos d'UvakText"), cmd('licenses', 'Licences')];

  const menus: SpecMenu[] = [
    { label: '&Fichier', items: file },
    { label: '&Édition', items: edit },
    { label: '&Rechercher', items: search },
    { label: '&Affichage', items: view },
    { label: '&Outils', items: tools },
    { label: 'Ai&de', items: help },
  ];
  if (flags.mac) {
    menus.unshift({
      label: 'UvakText',
      items: [
        cmd('about', "À propos d'UvakText"),
        '-',
        cmd('preferences', 'Préférences…', 'Cmd+,'),
        '-',
        { predefined: 'Hide', label: 'Masquer UvakText' },
        { predefined: 'HideOthers', label: 'Masquer les autres' },
        '-',
        cmd('quit', 'Quitter UvakText', 'Cmd+Q'),
      ],
    });
  }
  return menus;
}

/** Every command item of a specification, in order, descending into submenus. */
export function* commandItems(
  items: readonly SpecItem[],
): Generator<{ id: string; label: string; accel?: string; check?: boolean }> {
  for (const item of items) {
    if (item === '-') continue;
    if ('submenu' in item) yield* commandItems(item.items);
    else if ('id' in item) yield item;
  }
}
