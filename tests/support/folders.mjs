// Temporary folders of the suites and benchmarks, under the system's temporary folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/** A new empty folder whose name starts with `prefix`. */
export const temporaryFolder = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

/** Removes a folder and everything in it; a folder already gone is no failure. */
export const removeFolder = (dir) => fs.promises.rm(dir, { recursive: true, force: true });
