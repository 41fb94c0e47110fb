// The page's one road to the backend and to the window shell: calls (one JSON string each way) and events.
// A document's text above a few MiB travels beside the JSON as raw slices: pulled after a reply that names
// its handle, pushed before the call that names them. In the program the shell's script message handler
// carries all of these and calls window.__uvak_event; elsewhere (the browser tests) they travel over HTTP
// to /bridge, /bridge/pull and /bridge/push, and events over /events.

export type TextError = { code: string; message: string; size?: number; ch?: string; line?: number };

export type MenuItem =
  | { type: 'command'; id: string; label: string; accel?: string; enabled?: boolean }
  | { type: 'check'; id: string; label: string; checked: boolean; accel?: string; enabled?: boolean }
  | { type: 'separator' }
  | { type: 'submenu'; id?: string; label: string; items: MenuItem[]; enabled?: boolean }
  | { type: 'cut' | 'copy' | 'paste' | 'select_all' | 'undo' | 'redo' };
export type Menu = { label: string; items: MenuItem[] }[];
export type FileFilter = { name: string; extensions: string[] };

/**
 * How the page reaches the other side. `call` sends a JSON message and resolves with the JSON reply;
 * `pull` resolves with one slice of a kept text, the reply being the slice itself; `push` sends one slice
 * of a text before the call that names it. Pulls and pushes reject when the other side refuses.
 */
type Transport = {
  call(message: string): Promise<string>;
  pull(handle: number, index: number): Promise<string>;
  push(id: string, index: number, data: string): Promise<void>;
};

// Above this many characters a document's text travels in raw slices of this size, never in JSON.
export const SLICE = 4 * 1024 * 1024;

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): Promise<unknown> }> };
    __uvak_event?: (name: string, payload: string) => void;
  }
}

const handlers = new Map<string, Set<(payload: any) => void>>();

function deliver(name: string, payload: string): void {
  let value: unknown = null;
  try {
    value = payload === undefined || payload === '' ? null : JSON.parse(payload);
  } catch {
    value = payload;
  }
  for (const handler of [...(handlers.get(name) ?? [])]) {
    try {
      handler(value);
    } catch (error) {
      console.error('événement', name, error);
    }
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
  return {
    call: (message) => send('/bridge', message, 'application/json'),
    // A slice's bytes decoded in one call: reading a large body as text decodes it piece by piece.
    pull: async (handle, index) => {
      const response = await fetch(`/bridge/pull?handle=${handle}&index=${index}`, { method: 'POST' });
      if (response.status >= 400) throw await response.text();
      return utf8.decode(await response.arrayBuffer());
    },
    push: async (id, index, data) => {
      await send(`/bridge/push?id=${encodeURIComponent(id)}&index=${index}`, data, 'text/plain; charset=utf-8');
    },
  };
}

let current: Transport | null = null;

function transport(): Transport {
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

/** Slices of a string of about `size` characters, never splitting a surrogate pair. */
export function slices(text: string, size = SLICE): string[] {
  const out: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(start + size, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += end - 1 > start ? -1 : 1;
    out.push(text.slice(start, end));
    start = end;
  }
  return out;
}

let nextId = 1;
const newId = () => `p${Date.now().toString(36)}-${nextId++}`;

const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const wellFormed = (text: string) => (text as string & { isWellFormed?(): boolean }).isWellFormed?.() ?? !lone.test(text);

/** Gives the page's main thread a turn between slices: a large text never holds it for long. */
const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The reply to a message, its kept text pulled slice by slice and put back in place. */
async function exchange(message: string): Promise<any> {
  const link = transport();
  const reply = JSON.parse(await link.call(message));
  if (!reply || typeof reply !== 'object' || !reply.pull) return reply;
  const { handle, count } = reply.pull as { handle: number; count: number };
  const parts: string[] = [];
  for (let index = 0; index < count; index++) {
    parts.push(await link.pull(handle, index));
    if (index + 1 < count) await yieldToPage();
  }
  const text = parts.join('');
  // Joining 50 MiB takes a while of its own: the caller's work on the text starts in a later task.
  if (count > 1) await yieldToPage();
  // Without a record, the pulled text was the whole reply.
  if (!('ok' in reply) && !('err' in reply)) return JSON.parse(text);
  const record = 'ok' in reply ? reply.ok : reply.err;
  record.text = text;
  return reply;
}

/** How many times each command was called, for the tests' snapshot of a page. */
export const calls = new Map<string, number>();

/** Calls a backend command or a shell operation; rejects with the error value the other side sent. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.set(cmd, (calls.get(cmd) ?? 0) + 1);
  let message: string;
  const text = args.text;
  if (typeof text === 'string' && text.length > SLICE) {
    // A lone surrogate has no UTF-8 form: it is refused here as JSON would refuse it, never replaced.
    if (!wellFormed(text)) throw 'malformed message: the text holds a lone surrogate';
    const id = newId();
    const parts = slices(text);
    const link = transport();
    for (let index = 0; index < parts.length; index++) {
      await link.push(id, index, parts[index]);
      if (index + 1 < parts.length) await yieldToPage();
    }
    const { text: _, ...rest } = args;
    message = JSON.stringify({ cmd, args: rest, text: { push: id, count: parts.length } });
  } else {
    message = `{"cmd":${JSON.stringify(cmd)},"args":${JSON.stringify(args)}}`;
  }
  const reply = await exchange(message);
  if (reply && typeof reply === 'object' && 'ok' in reply) return reply.ok as T;
  throw reply && typeof reply === 'object' && 'err' in reply ? reply.err : reply;
}

/** Subscribes to an event of the backend or of the shell; returns the unsubscription. */
export function listen(event: string, handler: (payload: any) => void): () => void {
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  set.add(handler);
  return () => set!.delete(handler);
}

const done = async (p: Promise<unknown>) => {
  await p;
};

export const shell = {
  setTitle: (title: string) => done(invoke('shell.set_title', { title })),
  destroy: () => done(invoke('shell.destroy')),
  closeAll: () => done(invoke('shell.close_all')),
  setTheme: (theme: 'dark' | 'light' | 'system') => done(invoke('shell.set_theme', { theme })),
  openDialog: (o: { title: string; directory?: string; multiple: boolean; filters: FileFilter[] }) =>
    invoke<string[]>('shell.open_dialog', o),
  saveDialog: (o: { title: string; directory?: string; name?: string; filters: FileFilter[] }) =>
    invoke<string | null>('shell.save_dialog', o),
  dirs: () => invoke<{ documents: string | null; home: string }>('shell.dirs'),
  setMenu: (menu: Menu) => done(invoke('shell.set_menu', { menu })),
  setChecked: (id: string, checked: boolean) => done(invoke('shell.set_checked', { id, checked })),
  setEnabled: (id: string, enabled: boolean) => done(invoke('shell.set_enabled', { id, enabled })),
  setSubmenu: (id: string, items: MenuItem[]) => done(invoke('shell.set_submenu', { id, items })),
  windows: () => invoke<string[]>('shell.windows'),
  label: () => invoke<string>('shell.label'),
};
