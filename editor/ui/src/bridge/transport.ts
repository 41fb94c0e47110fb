// How the page reaches the other side: the shell's script message handler in the program, HTTP in the
// browser tests (/bridge, /bridge/pull, /bridge/push, /bridge/release, /bridge/cut, events on /events).
import { deliver } from './events';

/**
 * How the page reaches the other side. `call` sends a JSON message and resolves with the JSON reply;
 * `pull` resolves with one slice of a kept text, the reply being the slice itself; `push` sends one slice
 * of the text of a call already sent, and resolves once the call's command has taken it. Pulls and pushes
 * reject when the other side refuses.
 */
export type Transport = {
  call(message: string): Promise<string>;
  pull(handle: number, index: number): Promise<string>;
  push(id: string, index: number, data: string): Promise<void>;
  /** Forgets the slices of a kept text that were not pulled. */
  release(handle: number): Promise<void>;
  /** Tells the command waiting for a pushed text that no more slices will come. */
  cut(id: string): Promise<void>;
};

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): Promise<unknown> }> };
    __uvak_event?: (name: string, payload: string) => void;
  }
}

function webkitTransport(): Transport | null {
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.uvak : undefined;
  if (!handler) return null;
  const refused = (error: unknown) => {
    throw error instanceof Error ? error.message : error;
  };
  return {
    async call(message) {
      const reply = await handler.postMessage(message);
      return typeof reply === 'string' ? reply : JSON.stringify(reply);
    },
    pull: (handle, index) =>
      handler.postMessage(JSON.stringify({ cmd: 'bridge.pull', args: { handle, index } })).then((r) => String(r), refused),
    push: (id, index, data) => handler.postMessage({ push: id, index, data }).then(() => undefined, refused),
    release: (handle) =>
      handler.postMessage(JSON.stringify({ cmd: 'bridge.release', args: { handle } })).then(() => undefined, refused),
    cut: (id) => handler.postMessage(JSON.stringify({ cmd: 'bridge.cut', args: { id } })).then(() => undefined, refused),
  };
}

const utf8 = new TextDecoder();

function httpTransport(): Transport {
  const send = async (url: string, body: string, type: string) => {
    const response = await fetch(url, { method: 'POST', body, headers: { 'Content-Type': type } });
    const text = await response.text();
    if (response.status >= 400) throw text;
    return text;
  };
  // Requests may overtake one another: each push waits for the one before it.
  let pushed: Promise<unknown> = Promise.resolve();
  return {
    call: (message) => send('/bridge', message, 'application/json'),
    // A slice's bytes decoded in one call: reading a large body as text decodes it piece by piece.
    pull: async (handle, index) => {
      const response = await fetch(`/bridge/pull?handle=${handle}&index=${index}`, { method: 'POST' });
      if (response.status >= 400) throw await response.text();
      return utf8.decode(await response.arrayBuffer());
    },
    push: async (id, index, data) => {
      const sent = pushed.then(() =>
        send(`/bridge/push?id=${encodeURIComponent(id)}&index=${index}`, data, 'text/plain; charset=utf-8'),
      );
      pushed = sent.catch(() => {});
      await sent;
    },
    release: async (handle) => {
      await send(`/bridge/release?handle=${handle}`, '', 'text/plain');
    },
    cut: async (id) => {
      await send(`/bridge/cut?id=${encodeURIComponent(id)}`, '', 'text/plain');
    },
  };
}

let current: Transport | null = null;

export function transport(): Transport {
  if (current) return current;
  current = webkitTransport();
  if (!current) {
    current = httpTransport();
    if (typeof EventSource !== 'undefined') {
      const source = new EventSource('/events');
      source.onmessage = (e) => {
        const { name, payload } = JSON.parse(e.data);
        deliver(name, payload);
      };
    }
  }
  return current;
}

if (typeof window !== 'undefined') {
  window.__uvak_event = deliver;
  transport();
}
