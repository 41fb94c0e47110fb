// Every feature of the page, composed once: the order is the order of the editor's extensions, of the
// status bar's items and of the lifecycle hooks.
import type { Feature } from '../window';
import { appearance } from './appearance';
import { choosers } from './choosers';
import { editing } from './editing';
import { external } from './external';
import { files } from './files';
import { grammar } from './grammar';
import { preferences } from './preferences';
import { printing } from './printing';
import { recovery } from './recovery';

export function allFeatures(): Feature[] {
  return [appearance(), preferences(), files(), external(), grammar(), choosers(), editing(), printing(), recovery()];
}
