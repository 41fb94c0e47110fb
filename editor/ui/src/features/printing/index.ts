// Printing the active document: a plain listing of its text in the print area, then the shell's print.
import { later, onActiveDoc, type Feature } from '../../window';
import './print.css';

const listing = later(() => import('./listing'));

export function printing(): Feature {
  return {
    name: 'printing',
    commands: [
      {
        id: 'print',
        run: onActiveDoc((ctx, doc) => listing.use((m) => m.print(ctx, doc))),
      },
    ],
  };
}
