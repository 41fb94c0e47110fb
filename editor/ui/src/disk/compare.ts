// How a file's record on disk compares with the one the editor last knew.
import type { Stat } from '../doc';

export type Change = 'deleted' | 'changed' | null;

export function compareStat(known: Stat, now: Stat): Change {
  if (!now.exists) return known.exists ? 'deleted' : null;
  if (!known.exists || now.mtime !== known.mtime || now.size !== known.size) return 'changed';
  return null;
}
