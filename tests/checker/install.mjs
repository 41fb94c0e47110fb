// Installs the stand-in grammar checker in a test home: its settings file where the editor looks for
// it, pointing at the stand-in program, with the behaviour the test asks for.
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const program = path.join(path.dirname(fileURLToPath(import.meta.url)), 'uvakcorrect.mjs');

const dirOf = (home) => path.join(home, '.config', 'Evrane');

/**
 * options: enabled (default true), cli (default the stand-in), app, version, and the stand-in's table
 * (words, raw, delay_ms, fail). Writing again changes the behaviour for the next check.
 */
export async function installChecker(home, { enabled = true, cli = program, app, version = '3.1', ...table } = {}) {
  await mkdir(dirOf(home), { recursive: true });
  const settings = { uvakcorrect_version: version, cli, products: { uvaktext: { enabled } }, stand_in: table };
  if (app) settings.app = app;
  await writeFile(path.join(dirOf(home), 'uvakcorrect.json'), JSON.stringify(settings, null, 2));
}

export async function removeChecker(home) {
  await rm(path.join(dirOf(home), 'uvakcorrect.json'), { force: true });
}

/** The checks the stand-in received, oldest first: { args, length, text }. */
export async function checkerCalls(home) {
  const log = await readFile(path.join(dirOf(home), 'calls.jsonl'), 'utf8').catch(() => '');
  return log
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}
