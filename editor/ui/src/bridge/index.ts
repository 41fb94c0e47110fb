// The page's one road to the backend and to the window shell: calls (one JSON string each way) and events.
// In the program the shell's script message handler carries the calls and calls window.__uvak_event;
// elsewhere (the browser tests) the same strings travel over HTTP to /bridge and events over /events.

export type TextError = { code: string; message: string; size?: number; ch?: string; line?: number };

export type MenuItem =
  | { type: 'command'; id: string; label: string; accel?: string; enabled?: boolean }
  | { type: 'check'; id: string; label: string; checked: boolean; accel?: string; enabled?: boolean }
  | { type: 'separator' }
  | { type: 'submenu'; id?: string; label: string; items: MenuItem[]; enabled?: boolean }
  | { type: 'cut' | 'copy' | 'paste' | 'select_all' | 'undo' | 'redo' };
export type Menu = { label: string; items: MenuItem[] }[];
export type FileFilter = { name: string; extensions: string[] };

type Post = (message: string) => Promise<string>;

// Above this many characters a reply or an argument object travels in slices.
export const SLICE = 4 * 1024 * 1024;

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: string): Promise<unknown> }> };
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

function webkitPost(): Post | null {
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.uvak : undefined;
  if (!handler) return null;
  return async (message) => {
    const reply = await handler.postMessage(message);
    return typeof reply === 'string' ? reply : JSON.stringify(reply);
  };
}

function httpPost(): Post {
  return async (message) => {
    const response = await fetch('/bridge', { method: 'POST', body: message, headers: { 'Content-Type': 'application/json' } });
    return response.text();
  };
}

let post: Post | null = null;

function transport(): Post {
  if (post) return post;
  post = webkitPost();
  if (!post) {
    post = httpPost();
    if (typeof EventSource !== 'undefined') {
      const source = new EventSource('/events');
      source.onmessage = (e) => {
        const { name, payload } = JSON.parse(e.data);
        deliver(name, payload);
      };
    }
  }
  return post;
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

async function exchange(message: string): Promise<any> {
  const send = transport();
  let reply = JSON.parse(await send(message));
  if (reply && typeof reply === 'object' && reply.chunks) {
    const { id, count } = reply.chunks as { id: string; count: number };
    const parts: string[] = [];
    for (let index = 0; index < count; index++) {
      const part = JSON.parse(await send(JSON.stringify({ cmd: 'bridge.pull', args: { id, index } })));
      if (!part || typeof part !== 'object' || !('ok' in part)) throw part?.err ?? 'réponse incomplète';
      parts.push(part.ok);
    }
    reply = JSON.parse(parts.join(''));
  }
  return reply;
}

/** How many times each command was called, for the tests' snapshot of a page. */
export const calls = new Map<string, number>();

/** Calls a backend command or a shell operation; rejects with the error value the other side sent. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.set(cmd, (calls.get(cmd) ?? 0) + 1);
  const argsText = JSON.stringify(args);
  let message: string;
  if (argsText.length > SLICE) {
    const id = newId();
    for (const data of slices(argsText)) {
      const pushed = await exchange(JSON.stringify({ cmd: 'bridge.push', args: { id, data } }));
      if (!pushed || !('ok' in pushed)) throw pushed?.err ?? 'envoi incomplet';
    }
    message = JSON.stringify({ cmd, args_id: id });
  } else {
    message = `{"cmd":${JSON.stringify(cmd)},"args":${argsText}}`;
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
