// The status bar's "✓ UvakCorrect" while the active document is checked; a click turns checking off.
import type { Doc } from '../../doc';
import type { WindowContext } from '../../window';
import type { CheckerStatus, CheckMode } from './mode';

export function checkerButton(checker: () => CheckerStatus | null, modeOf: (doc: Doc) => CheckMode) {
  return function CheckerButton({ ctx }: { ctx: WindowContext }) {
    const doc = ctx.active();
    if (!doc || modeOf(doc) === 'off') return null;
    const version = checker()?.version;
    return (
      <button
        class="sb ac"
        title={`Correction du français par UvakCorrect${version ? ` ${version}` : ''} (F7 pour désactiver)`}
        onClick={() => ctx.dispatch('spelling')}
      >
        ✓ UvakCorrect
      </button>
    );
  };
}
