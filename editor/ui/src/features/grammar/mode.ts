// Whether a document is checked, and with which rules.
import type { Prefs } from '../../prefs';

/** Longer texts (in the editor's UTF-16 units) are never sent to the checker. */
export const CHECK_LIMIT = 200_000;

export interface CheckerStatus {
  installed: boolean;
  enabled: boolean;
  version?: string | null;
}

/** Not checked, checked with the Quebec rules, or with the international ones. */
export type CheckMode = 'off' | 'qc' | 'intl';

const checkedLanguages = new Set(['plain', 'markdown']);

export function decideMode(
  prefs: Pick<Prefs, 'spelling' | 'spellInternational'>,
  checker: CheckerStatus | null,
  lang: string,
  length: number,
): CheckMode {
  if (!prefs.spelling || !checker?.enabled || !checkedLanguages.has(lang) || length > CHECK_LIMIT) return 'off';
  return prefs.spellInternational ? 'intl' : 'qc';
}
