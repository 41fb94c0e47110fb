// The checker's remarks made into the editor's diagnostics: ranges checked against the text that was
// sent, the window's ignore list applied, severity and source line taken from the category.
import { forEachDiagnostic, setDiagnostics, type Diagnostic } from '@codemirror/lint';
import type { EditorView } from '@codemirror/view';
import type { IgnoreList } from './ignored';

/** One finding as the backend returns it, positions in the editor's UTF-16 units of the text sent. */
export interface Remark {
  from: number;
  to: number;
  rule: string;
  category: string;
  message: string;
  suggestions: string[];
}

const categories: Record<string, { label: string; severity: Diagnostic['severity'] }> = {
  Spelling: { label: 'Orthographe', severity: 'error' },
  Grammar: { label: 'Grammaire', severity: 'hint' },
  Typography: { label: 'Typographie', severity: 'warning' },
  Style: { label: 'Style', severity: 'warning' },
  Regional: { label: 'Particularité régionale', severity: 'warning' },
};

const SUGGESTIONS = 5;

export { IgnoreList } from './ignored';

const isLow = (code: number) => code >= 0xdc00 && code <= 0xdfff;
const isHigh = (code: number) => code >= 0xd800 && code <= 0xdbff;

/** A boundary between a high and a low surrogate falls inside one character. */
function splitsCharacter(text: string, at: number): boolean {
  return at > 0 && at < text.length && isHigh(text.charCodeAt(at - 1)) && isLow(text.charCodeAt(at));
}

function possible(r: Remark, text: string): boolean {
  return (
    Number.isInteger(r.from) &&
    Number.isInteger(r.to) &&
    r.from >= 0 &&
    r.to > r.from &&
    r.to <= text.length &&
    !splitsCharacter(text, r.from) &&
    !splitsCharacter(text, r.to)
  );
}

/** The diagnostics for the remarks on `text`; "Ignorer" records its pair in `ignored`. */
export function toDiagnostics(remarks: readonly Remark[], text: string, ignored: IgnoreList): Diagnostic[] {
  const out: Diagnostic[] = [];
  const seen = new Set<string>();
  for (const r of remarks) {
    if (!possible(r, text)) continue;
    const remarked = text.slice(r.from, r.to);
    if (ignored.has(r.rule, remarked)) continue;
    // The same finding twice would show twice in one tooltip.
    const identity = JSON.stringify([r.from, r.to, r.rule, r.category, r.message, r.suggestions]);
    if (seen.has(identity)) continue;
    seen.add(identity);
    const kind = Object.hasOwn(categories, r.category) ? categories[r.category] : null;
    const message = r.message || "Remarque d'UvakCorrect";
    const suggestions = Array.isArray(r.suggestions) ? r.suggestions.slice(0, SUGGESTIONS) : [];
    out.push({
      from: r.from,
      to: r.to,
      severity: kind?.severity ?? 'warning',
      source: kind ? `UvakCorrect · ${kind.label}` : 'UvakCorrect',
      message,
      actions: [
        ...suggestions.map((s) => ({
          name: s,
          apply: (view: EditorView, from: number, to: number) => view.dispatch({ changes: { from, to, insert: s } }),
        })),
        {
          name: 'Ignorer',
          apply: (view: EditorView) => {
            ignored.add(r.rule, remarked);
            dropSame(view, message, remarked);
          },
        },
      ],
    });
  }
  return out;
}

/** Removes every diagnostic with this message whose range now covers this text; the others stay where they are. */
function dropSame(view: EditorView, message: string, remarked: string): void {
  const kept: Diagnostic[] = [];
  forEachDiagnostic(view.state, (d, from, to) => {
    if (d.message === message && view.state.sliceDoc(from, to) === remarked) return;
    kept.push({ ...d, from, to });
  });
  view.dispatch(setDiagnostics(view.state, kept));
}
