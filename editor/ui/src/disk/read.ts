// Reading a document's file: its text slice by slice with the window's progress, stoppable.
import type { Text } from '@codemirror/state';
import { cancelled, invoke, type Opened } from '../bridge';
import { LineCollector, shownPath } from '../doc';
import { fileName } from '../lang';
import { WRAP_FORCED, type WindowContext } from '../window';

/** A file read for a document: its record, and its text built line by line as it arrived. */
export interface ReadFile {
  opened: Opened;
  text: string | Text;
  /** Whether a line is too long to show unwrapped, when the text came in slices. */
  wide?: boolean;
}

/**
 * Reads a file's text for a document, slice by slice: the status bar shows how far it has come once
 * that takes a while, and Escape or its button stops it, rejecting with the `cancelled` error and
 * leaving nothing behind on either side.
 */
export async function readFile(
  ctx: WindowContext,
  path: string,
  args: { encoding: string | null; force: boolean },
  verb = 'Ouverture',
): Promise<ReadFile> {
  const name = shownPath(fileName(path));
  const stop = new AbortController();
  const work = ctx.beginWork(() => stop.abort());
  work.show(`${verb} de « ${name} »…`);
  const lines = new LineCollector();
  let sliced = false;
  try {
    const opened = await invoke<Opened>(
      'read_text',
      { path, ...args },
      {
        signal: stop.signal,
        onSlice: (slice) => {
          sliced = true;
          lines.add(slice);
        },
        progress: (done, total) => work.show(`${verb} de « ${name} » : ${Math.floor((done * 100) / total)} %`),
      },
    );
    if (stop.signal.aborted) throw cancelled;
    if (!sliced) return { opened, text: opened.text };
    return { opened, text: lines.finish(), wide: lines.longest > WRAP_FORCED };
  } finally {
    work.end();
  }
}
