// A document's record as it is created, and the window's rules about documents.
import type { Text } from '@codemirror/state';
import type { Banner, Doc, Stat } from '../doc';
import { directory, displayName, isDirty, nextUntitled, saveKey, shownPath } from '../doc';
import type { Eol } from '../encoding';
import { detectIndent } from '../indent';
import { detectLanguage, firstLineOf } from '../lang';
import type { Prefs } from '../prefs';

// Texts longer than this (in the editor's UTF-16 units) open as plain text without highlighting.
export const HIGHLIGHT_LIMIT = 5 * 1024 * 1024;

export interface CreateOptions {
  path?: string | null;
  encoding?: string;
  bom?: boolean;
  eol?: Eol;
  stat?: Stat | null;
  /** The digest of the file's bytes, when its saves may send only their changes. */
  digest?: string;
  readonly?: boolean;
  banner?: Banner | null;
  /** Whether the text has a line too long to show unwrapped, when the caller already knows. */
  wide?: boolean;
}

export type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/** The record of a new document, without its editor: the fields the editor is created from. */
/** The start of a text, enough for the guesses made when it opens: its first lines, at most 1 MiB. */
function opening(text: string | Text): string {
  if (typeof text === 'string') return text;
  return text.sliceString(0, Math.min(text.line(Math.min(text.lines, 2000)).to, 1 << 20));
}

export function newRecord(
  whole: string | Text,
  o: CreateOptions,
  env: { prefs: Prefs; platform: string; docs: readonly Doc[]; id: number },
): Omit<Mutable<Doc>, 'view' | 'host' | 'saved' | 'source' | 'changes'> {
  const big = whole.length > HIGHLIGHT_LIMIT;
  const text = opening(whole);
  let indent = { tabs: env.prefs.indentWithTabs, width: env.prefs.indentWidth };
  if (env.prefs.detectIndent) {
    const found = detectIndent(text);
    if (found) indent = { tabs: found.tabs, width: found.width || env.prefs.indentWidth };
  }
  const path = o.path ?? null;
  const record = {
    id: env.id,
    path,
    untitled: path ? 0 : nextUntitled(env.docs.filter((d) => d.untitled > 0).map((d) => d.untitled)),
    encoding: o.encoding ?? 'UTF-8',
    bom: o.bom ?? false,
    eol: o.eol ?? (env.platform === 'windows' ? 'crlf' : 'lf'),
    encodingForced: false,
    lang: big ? 'plain' : detectLanguage(path, firstLineOf(text)),
    langAuto: true,
    indent,
    savedMeta: '',
    modified: false,
    missing: false,
    stat: o.stat ?? null,
    readonly: o.readonly ?? false,
    banner: o.banner ?? (big ? { kind: 'info' as const, text: 'Fichier volumineux : coloration syntaxique désactivée.' } : null),
  };
  record.savedMeta = saveKey(record);
  return record;
}

/** A new document that nobody has touched: opening a file in its place closes it. */
export function isPristine(doc: Doc | null): doc is Doc {
  return !!doc && !doc.path && !doc.modified && doc.view.state.doc.length === 0;
}

/** The native window's title for its active document. */
export function windowTitle(doc: Doc | null): string {
  if (!doc) return 'UvakText';
  const mark = isDirty(doc) ? '• ' : '';
  const where = doc.path ? ` (${shownPath(directory(doc.path))})` : '';
  return `${mark}${displayName(doc)}${where} — UvakText`;
}
