// Parts of features that the first frame does not show (dialogs, the search panel, the checker's
// remarks): each is fetched on its first use, or once the window has started and is idle, whichever
// comes first. A command that finds its part there runs at once, exactly as if the part had been in the
// page from the start; only a command given before the part has come waits for it.

export interface Later<T> {
  /** The part, once it has come. */
  readonly value: T | null;
  /** Fetches the part once; a fetch that failed is tried again by the next call. */
  load(): Promise<T>;
  /** Runs `fn` when the part comes, or now when it is there. */
  whenLoaded(fn: (part: T) => void): void;
  /** `fn` of the part: at once when it is there, else once it has been fetched. */
  use<R>(fn: (part: T) => R): R | Promise<R>;
}

const parts: Later<unknown>[] = [];

export function later<T>(fetch: () => Promise<T>): Later<T> {
  let pending: Promise<T> | null = null;
  const waiting: ((part: T) => void)[] = [];
  const part = {
    value: null as T | null,
    load(): Promise<T> {
      pending ??= fetch().then(
        (value) => {
          part.value = value;
          for (const fn of waiting.splice(0)) fn(value);
          return value;
        },
        (error) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
    whenLoaded(fn: (part: T) => void): void {
      if (part.value !== null) fn(part.value);
      else waiting.push(fn);
    },
    use<R>(fn: (part: T) => R): R | Promise<R> {
      return part.value !== null ? fn(part.value) : part.load().then(fn);
    },
  };
  parts.push(part);
  return part;
}

/** Fetches every part that has not come yet; one that fails waits for its first use. */
export function fetchLater(): void {
  for (const part of parts) if (part.value === null) part.load().catch((error) => console.warn('chargement', error));
}
