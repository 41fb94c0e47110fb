// Printing the active document through the shell's print dialog.
import type { Feature } from '../../window';

export function printing(): Feature {
  return {
    name: 'printing',
    // The print area and the shell's dialog arrive with their own work; until then "print" does nothing.
    commands: [{ id: 'print', run: () => {} }],
  };
}
