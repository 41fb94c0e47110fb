// Printing the active document: a plain listing of its text in the print area, then the shell's print.
// The listing's code comes with the first print.
import { onActiveDoc, type Feature } from '../../window';
import './print.css';

export function printing(): Feature {
  return {
    name: 'printing',
    commands: [{ id: 'print', run: onActiveDoc(async (ctx, doc) => (await import('./listing')).print(ctx, doc)) }],
  };
}
