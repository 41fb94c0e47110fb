// Changes made to open files by other programs: the poll, the banners, reloading and reopening.
import type { Feature } from '../../window';

export function external(): Feature {
  return {
    name: 'external',
    // The poll and the reload arrive with their own work; until then these commands do nothing.
    commands: [
      { id: 'reload', run: () => {} },
      { prefix: 'reopen.', run: () => {} },
    ],
  };
}
