// Events from the backend and the shell, delivered to the page's handlers; a call's progress arrives on a
// channel of its own and goes to that call alone.

const handlers = new Map<string, Set<(payload: any) => void>>();

/** How many times each event has reached the page, counted once its handlers have run, for the tests'
 * snapshot of a page. */
export const delivered = new Map<string, number>();

/** The progress callbacks of the calls under way, by the channel each call passed. */
export const channels = new Map<string, (done: number, total: number) => void>();

/** The event that carries a call's progress: it goes to that call's callback alone. */
const CHANNEL_EVENT = 'bridge.channel';

export function deliver(name: string, payload: string): void {
  let value: unknown = null;
  try {
    value = payload === undefined || payload === '' ? null : JSON.parse(payload);
  } catch {
    value = payload;
  }
  if (name === CHANNEL_EVENT) {
    const { channel, done, total } = (value ?? {}) as { channel?: string; done?: number; total?: number };
    if (typeof channel === 'string') channels.get(channel)?.(done ?? 0, total ?? 0);
    return;
  }
  for (const handler of [...(handlers.get(name) ?? [])]) {
    try {
      handler(value);
    } catch (error) {
      console.error('événement', name, error);
    }
  }
  delivered.set(name, (delivered.get(name) ?? 0) + 1);
}

/** Subscribes to an event of the backend or of the shell; returns the unsubscription. */
export function listen(event: string, handler: (payload: any) => void): () => void {
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  set.add(handler);
  return () => set!.delete(handler);
}
