import type { Extension } from '@codemirror/state';
import { lookup } from './registry';

export { languages, lookup, defaultExtension } from './registry';
export type { LangEntry } from './registry';
export { detectLanguage, findByFileName, firstLineOf, fileName, stripBackup } from './detect';

const loaded = new Map<string, Promise<Extension>>();

/**
 * The highlighting support of a language, fetched on first use and kept for the page; null for a
 * language without highlighting or whose code failed to load (warned on the console).
 */
export async function loadHighlighting(id: string): Promise<Extension | null> {
  const entry = lookup(id);
  if (!entry.load) return null;
  let pending = loaded.get(entry.id);
  if (!pending) {
    pending = entry.load();
    loaded.set(entry.id, pending);
    // A failed fetch may succeed later (a chunk served again), so it is not cached.
    pending.catch(() => loaded.delete(entry.id));
  }
  try {
    return await pending;
  } catch (error) {
    console.warn('langage', entry.id, error);
    return null;
  }
}
