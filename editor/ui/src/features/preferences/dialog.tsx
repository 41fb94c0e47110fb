// The preferences dialog: it edits its own copy, taken when it opens; every change is normalised,
// shown and applied with saving.
import { useState } from 'preact/hooks';
import { defaultPrefs, normalizePrefs, type Prefs } from '../../prefs';
import type { WindowContext } from '../../window';

export const fontSuggestions = [
  'Hack',
  'Noto Sans Mono',
  'DejaVu Sans Mono',
  'Liberation Mono',
  'Fira Code',
  'JetBrains Mono',
  'Source Code Pro',
  'Ubuntu Mono',
  'Cascadia Code',
  'Monospace',
];

/** The widths offered: 2, 3, 4 and 8 with the current one, each once, in increasing order. */
export function widthChoices(current: number): number[] {
  return [...new Set([2, 3, 4, 8, current])].sort((a, b) => a - b);
}

/** The size field's value when it is taken: a number within 6..72, rounded. */
export function acceptedSize(value: string): number | null {
  const n = value.trim() === '' ? NaN : Number(value);
  return Number.isFinite(n) && n >= 6 && n <= 72 ? Math.round(n) : null;
}

const themeChoices: [Prefs['theme'], string][] = [
  ['system', 'Suivre le système'],
  ['light', 'Clair'],
  ['dark', 'Sombre'],
];

const viewChecks: [keyof Prefs, string][] = [
  ['wrap', 'Retour à la ligne automatique'],
  ['lineNumbers', 'Numéros de ligne'],
  ['highlightLine', 'Mettre en évidence la ligne courante'],
  ['showWhitespace', 'Afficher les espaces et tabulations'],
];

function PrefsForm({ initial, apply }: { initial: Prefs; apply: (p: Prefs) => void }) {
  const [copy, setCopy] = useState(initial);
  // What the user is typing in the font field: trimming it at every key would eat the space of "Fira Code".
  const [typedFamily, setTypedFamily] = useState<string | null>(null);

  const set = (edit: Partial<Prefs>) => {
    const next = normalizePrefs({ ...copy, ...edit });
    setCopy(next);
    apply(next);
  };
  const value = (e: Event) => (e.currentTarget as HTMLInputElement).value;
  const checked = (e: Event) => (e.currentTarget as HTMLInputElement).checked;

  return (
    <div class="prefs">
      <fieldset>
        <legend>Police</legend>
        <label>
          <span>Famille</span>
          <input
            class="family"
            type="text"
            list="uvaktext-fonts"
            placeholder="Police à chasse fixe du système"
            value={typedFamily ?? copy.fontFamily}
            onInput={(e) => {
              setTypedFamily(value(e));
              set({ fontFamily: value(e) });
            }}
            onBlur={() => setTypedFamily(null)}
          />
          <datalist id="uvaktext-fonts">
            {fontSuggestions.map((f) => (
              <option key={f} value={f} />
            ))}
          </datalist>
        </label>
        <label>
          <span>Taille</span>
          <input
            class="size"
            type="number"
            min={6}
            max={72}
            step={1}
            value={copy.fontSize}
            onInput={(e) => {
              const size = acceptedSize(value(e));
              if (size !== null) set({ fontSize: size });
            }}
            onBlur={(e) => ((e.currentTarget as HTMLInputElement).value = String(copy.fontSize))}
          />
        </label>
        <p class="hint">Zoom actuel : {Math.round(copy.zoom * 100)} % (Ctrl+molette, Ctrl+0 pour revenir à 100 %).</p>
      </fieldset>
      <fieldset>
        <legend>Indentation</legend>
        <label>
          <input type="radio" name="indent" checked={!copy.indentWithTabs} onChange={() => set({ indentWithTabs: false })} />
          <span>Espaces</span>
        </label>
        <label>
          <input type="radio" name="indent" checked={copy.indentWithTabs} onChange={() => set({ indentWithTabs: true })} />
          <span>Tabulations</span>
        </label>
        <label>
          <span>Largeur</span>
          <select class="width" value={String(copy.indentWidth)} onChange={(e) => set({ indentWidth: Number(value(e)) })}>
            {widthChoices(copy.indentWidth).map((w) => (
              <option key={w} value={String(w)}>
                {w}
              </option>
            ))}
          </select>
        </label>
        <label>
          <input type="checkbox" checked={copy.detectIndent} onChange={(e) => set({ detectIndent: checked(e) })} />
          <span>Déduire l'indentation du contenu des fichiers</span>
        </label>
      </fieldset>
      <fieldset>
        <legend>Affichage</legend>
        {viewChecks.map(([key, label]) => (
          <label key={key}>
            <input type="checkbox" checked={copy[key] as boolean} onChange={(e) => set({ [key]: checked(e) })} />
            <span>{label}</span>
          </label>
        ))}
        <label>
          <span>Thème</span>
          <select class="theme" value={copy.theme} onChange={(e) => set({ theme: value(e) as Prefs['theme'] })}>
            {themeChoices.map(([id, label]) => (
              <option key={id} value={id}>
                {label}
              </option>
            ))}
          </select>
        </label>
      </fieldset>
      <button
        type="button"
        class="reset"
        onClick={() => {
          setTypedFamily(null);
          set({ ...defaultPrefs });
        }}
      >
        Rétablir les réglages par défaut
      </button>
    </div>
  );
}

export async function preferencesDialog(ctx: WindowContext): Promise<void> {
  await ctx.ask({
    title: 'Préférences',
    wide: true,
    body: <PrefsForm initial={{ ...ctx.prefs }} apply={(p) => ctx.setPrefs(p, true)} />,
    buttons: [{ label: 'Fermer', value: 'close', kind: 'primary' }],
  });
}
