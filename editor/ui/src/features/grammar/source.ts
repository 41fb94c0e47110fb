// The remark source of one document in one mode: what the editor's diagnostics facility runs 900 ms
// after the last change; the facility itself drops an answer for a text that has changed since, and this
// source drops one that arrives after it was replaced (the facility would put its remarks back).
import { forceLinting, linter, type Diagnostic } from '@codemirror/lint';
import type { Extension } from '@codemirror/state';
import { invoke } from '../../bridge';
import type { Doc } from '../../doc';
import { normalizeError, type WindowContext } from '../../window';
import { CHECK_LIMIT } from './mode';
import { toDiagnostics, type IgnoreList, type Remark } from './remarks';

const PAUSE_MS = 900;

/** Runs a check that waits for the pause now. */
export const checkNow = forceLinting;

/** An answer that never comes: the facility then changes nothing. */
const never = () => new Promise<Diagnostic[]>(() => {});

/** `current` tells whether this source still serves the document: whether its answers still count. */
export function remarkSource(
  ctx: WindowContext,
  doc: Doc,
  international: boolean,
  ignored: IgnoreList,
  current: () => boolean,
): Extension {
  // Set by a failure, cleared by a success: a run of failures shows its banner once.
  let failing = false;
  return linter(
    async (view): Promise<Diagnostic[]> => {
      if (view.state.doc.length > CHECK_LIMIT) return [];
      const sent = view.state.doc;
      const text = sent.toString();
      if (!/\S/.test(text)) return [];
      let remarks: Remark[];
      try {
        remarks = await invoke<Remark[]>('uvakcorrect_check', { text, international });
      } catch (error) {
        if (!current()) return never();
        if (!failing) {
          const banner = {
            kind: 'warn' as const,
            text: `UvakCorrect n'a pas pu vérifier ce texte : ${normalizeError(error).message}`,
          };
          ctx.update(doc, { banner });
        }
        failing = true;
        return [];
      }
      if (!current()) return never();
      failing = false;
      // The facility drops an answer for an older text: no need to convert it while the user types.
      if (view.state.doc !== sent) return [];
      return toDiagnostics(Array.isArray(remarks) ? remarks : [], text, ignored);
    },
    { delay: PAUSE_MS },
  );
}
