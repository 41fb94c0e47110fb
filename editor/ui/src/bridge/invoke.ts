// Calls: one JSON message each way, and a large text beside it in slices, pulled after a reply that names
// its handle or pushed after the call that names them.
import { channels } from './events';
import { sliceEnds, SLICE_UNITS, wellFormed } from './slices';
import { transport } from './transport';
import { cancelled, type CallOptions, type TextSource } from './types';

let nextId = 1;
const newId = () => `p${Date.now().toString(36)}-${nextId++}`;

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
  const channel = o.progress && newId();
  if (channel) {
    channels.set(channel, o.progress!);
    args = { ...args, progress: { channel } };
  }
  try {
    return await callCommand<T>(cmd, args, o);
  } finally {
    if (channel) channels.delete(channel);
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
  if ((typeof text === 'string' || isSource(text)) && text.length > SLICE_UNITS) {
    // A lone surrogate has no UTF-8 form: it is refused here as JSON would refuse it, never replaced. A
    // document's text is checked slice by slice as it goes, never joined for the check.
    if (typeof text === 'string' && !wellFormed(text)) throw loneSurrogate;
    const id = newId();
    const ends = sliceEnds(text, SLICE_UNITS);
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
