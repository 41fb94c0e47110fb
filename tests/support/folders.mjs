// Temporary folders of the suites and benchmarks, under the system's temporary folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/** A new empty folder whose name starts with `prefix`. */
export const temporaryFolder = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

// A program that has just ended can leave a helper process writing into its folder for a moment: the
// removal is tried again then. A folder already gone is no failure.
const removal = { recursive: true, force: true, maxRetries: 20, retryDelay: 100 };

/** Removes a folder and everything in it. */
export const removeFolder = (dir) => fs.promises.rm(dir, removal);

/** The same at once, for an exit handler. */
export const removeFolderNow = (dir) => fs.rmSync(dir, removal);
