// The page's one road to the backend and to the window shell: calls (one JSON string each way) and events.
// A document's text above a few MiB travels beside the JSON as raw slices: pulled after a reply that names
// its handle, pushed after the call that names them, while its command takes them. In the program the shell's script message handler
// carries all of these and calls window.__uvak_event; elsewhere (the browser tests) they travel over HTTP
// to /bridge, /bridge/pull and /bridge/push, and events over /events.
import type { Stat } from '../doc';
import type { Eol } from '../encoding';

export type TextError = { code: string; message: string; size?: number; ch?: string; line?: number };

/** A file's text as `read_text` answers, with what its reading found out. */
export interface Opened {
  text: string;
  encoding: string;
  bom: boolean;
  eol: Eol;
  mixed_eol: boolean;
  lossy: boolean;
  stat: Stat;
  readonly: boolean;
  /** Full path of the copy of the text a save cut short left beside the file, when there is one. */
  recovery?: string;
  /** The digest of a large UTF-8 file's bytes: its saves may send only their changes. */
  digest?: string;
  /** How many characters of a legacy text a save would write with other bytes than those read. */
  rewritten?: number;
}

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
 * of the text of a call already sent, and resolves once the call's command has taken it. Pulls and pushes
 * reject when the other side refuses.
 */
type Transport = {
  call(message: string): Promise<string>;
  pull(handle: number, index: number): Promise<string>;
  push(id: string, index: number, data: string): Promise<void>;
  /** Forgets the slices of a kept text that were not pulled. */
  release(handle: number): Promise<void>;
  /** Tells the command waiting for a pushed text that no more slices will come. */
  cut(id: string): Promise<void>;
};

/** A text too large to hold as one string, read piece by piece (the editor's document is one). */
export interface TextSource {
  readonly length: number;
  sliceString(from: number, to: number): string;
}

export interface CallOptions {
  /** Told after each slice of a large text, pulled or pushed: slices done out of the total. */
  progress?: (done: number, total: number) => void;
  /** Stops a call whose reply text is still being pulled: the slices left are dropped on both sides. */
  signal?: AbortSignal;
  /** Takes each pulled slice of the reply's text as it comes, instead of one joined string. */
  onSlice?: (slice: string) => void;
}

/** The rejection of a call stopped through its signal. */
export const cancelled: TextError = { code: 'cancelled', message: 'Annulé.' };

// Above this many characters a document's text travels in raw slices of this size, never in JSON.
export const SLICE = 4 * 1024 * 1024;

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): Promise<unknown> }> };
    __uvak_event?: (name: string, payload: string) => void;
  }
}

const handlers = new Map<string, Set<(payload: any) => void>>();

/** How many times each event has reached the page, counted once its handlers have run, for the tests'
 * snapshot of a page. */
export const delivered = new Map<string, number>();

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
  delivered.set(name, (delivered.get(name) ?? 0) + 1);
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

/** Where the slices of a text of about `size` characters end, never splitting a surrogate pair. */
function sliceEnds(text: string | TextSource, size: number): number[] {
  const piece = (from: number, to: number) => (typeof text === 'string' ? text.slice(from, to) : text.sliceString(from, to));
  const ends: number[] = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(start + size, text.length);
    const last = piece(end - 1, end).charCodeAt(0);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += end - 1 > start ? -1 : 1;
    ends.push(end);
    start = end;
  }
  return ends;
}

/** Slices of a string of about `size` characters, never splitting a surrogate pair. */
export function slices(text: string, size = SLICE): string[] {
  let start = 0;
  return sliceEnds(text, size).map((end) => text.slice(start, (start = end)));
}

let nextId = 1;
const newId = () => `p${Date.now().toString(36)}-${nextId++}`;

const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const wellFormed = (text: string) => (text as string & { isWellFormed?(): boolean }).isWellFormed?.() ?? !lone.test(text);

/** Slices of a pushed text sent before the first of them is answered. */
const IN_FLIGHT = 4;

/** Gives the page's main thread a turn between slices: a large text never holds it for long. */
const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The reply to a message, its kept text pulled slice by slice and put back in place (or handed out). */
async function exchange(message: string, o: CallOptions = {}): Promise<any> {
  const link = transport();
  const reply = JSON.parse(await link.call(message));
  if (!reply || typeof reply !== 'object' || !reply.pull) return reply;
  const { handle, count } = reply.pull as { handle: number; count: number };
  const whole = !('ok' in reply) && !('err' in reply);
  const take = whole ? undefined : o.onSlice;
  const parts: string[] = [];
  const stop = async () => {
    await link.release(handle).catch(() => {});
    throw cancelled;
  };
  // A stop does not wait for the slice on its way: that slice is dropped when it comes.
  const stopped = o.signal && new Promise<never>((_, reject) => o.signal!.addEventListener('abort', () => reject(cancelled)));
  stopped?.catch(() => {});
  // The next slice is asked for before this one is taken in: the other side prepares it meanwhile.
  let next = link.pull(handle, 0);
  for (let index = 0; index < count; index++) {
    if (o.signal?.aborted) {
      next.catch(() => {});
      return stop();
    }
    const pulling = next;
    if (index + 1 < count) next = link.pull(handle, index + 1);
    let slice: string;
    try {
      slice = await (stopped ? Promise.race([pulling, stopped]) : pulling);
    } catch (error) {
      pulling.catch(() => {});
      next.catch(() => {});
      if (!o.signal?.aborted) throw error;
      return stop();
    }
    if (take) take(slice);
    else parts.push(slice);
    o.progress?.(index + 1, count);
    if (index + 1 < count) await yieldToPage();
  }
  const text = parts.join('');
  // Joining 50 MiB takes a while of its own: the caller's work on the text starts in a later task.
  if (count > 1) await yieldToPage();
  // Without a record, the pulled text was the whole reply.
  if (whole) return JSON.parse(text);
  const record = 'ok' in reply ? reply.ok : reply.err;
  record.text = take ? '' : text;
  return reply;
}

/** How many times each command was called, and how many of those calls have had their answer (a
 * success or a refusal), for the tests' snapshot of a page. */
export const calls = new Map<string, number>();
export const answered = new Map<string, number>();

const loneSurrogate = 'malformed message: the text holds a lone surrogate';

const isSource = (text: unknown): text is TextSource =>
  !!text && typeof text === 'object' && typeof (text as TextSource).sliceString === 'function';

/**
 * Calls a backend command or a shell operation; rejects with the error value the other side sent. A
 * `text` argument may be a string or a text source, which is never joined into one string.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}, o: CallOptions = {}): Promise<T> {
  calls.set(cmd, (calls.get(cmd) ?? 0) + 1);
  try {
    return await callCommand<T>(cmd, args, o);
  } finally {
    answered.set(cmd, (answered.get(cmd) ?? 0) + 1);
  }
}

/** The success value of a reply, or its error value thrown. */
function unwrap<T>(reply: any): T {
  if (reply && typeof reply === 'object' && 'ok' in reply) return reply.ok as T;
  throw reply && typeof reply === 'object' && 'err' in reply ? reply.err : reply;
}

async function callCommand<T>(cmd: string, args: Record<string, unknown>, o: CallOptions): Promise<T> {
  const text = args.text;
  if ((typeof text === 'string' || isSource(text)) && text.length > SLICE) {
    // A lone surrogate has no UTF-8 form: it is refused here as JSON would refuse it, never replaced. A
    // document's text is checked slice by slice as it goes, never joined for the check.
    if (typeof text === 'string' && !wellFormed(text)) throw loneSurrogate;
    const id = newId();
    const ends = sliceEnds(text, SLICE);
    const link = transport();
    // The call goes first: its command takes the slices as they come (a save writes them at once).
    const { text: _, ...rest } = args;
    const replied = exchange(JSON.stringify({ cmd, args: rest, text: { stream: id, count: ends.length } }), o);
    replied.catch(() => {});
    let start = 0;
    // Several slices on their way at once: each side's main thread takes its part of one slice while the
    // message of another is between the processes. A push is answered once the command took its slice.
    const sending: Promise<void>[] = [];
    let refused = false;
    for (let index = 0; index < ends.length && !refused; index++) {
      const part = typeof text === 'string' ? text.slice(start, ends[index]) : text.sliceString(start, ends[index]);
      start = ends[index];
      if (typeof text !== 'string' && !wellFormed(part)) {
        await link.cut(id).catch(() => {});
        throw loneSurrogate;
      }
      const sent = link.push(id, index, part);
      sent.catch(() => {});
      sending.push(sent);
      if (sending.length >= IN_FLIGHT) {
        // A refused slice means the command stopped early: its reply says why.
        refused = await sending.shift()!.then(
          () => false,
          () => true,
        );
        o.progress?.(index + 1 - sending.length, ends.length);
      }
      if (index + 1 < ends.length && !refused) await yieldToPage();
    }
    for (const s of sending)
      if (!refused)
        refused = await s.then(
          () => false,
          () => true,
        );
    if (!refused) o.progress?.(ends.length, ends.length);
    return unwrap<T>(await replied);
  }
  const message = `{"cmd":${JSON.stringify(cmd)},"args":${JSON.stringify(isSource(text) ? { ...args, text: text.sliceString(0, text.length) } : args)}}`;
  return unwrap<T>(await exchange(message, o));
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
