#!/usr/bin/env node
// A stand-in for the grammar checker's command-line program, for tests: it takes the arguments and the
// standard input the editor sends, reads its behaviour from the "stand_in" key of its own settings file
// and answers with remarks from a table keyed by the words of the text.
//
// stand_in: {
//   words: { "fote": [{ category, severity, message, rule_id, suggestions }] },  one remark per occurrence
//   raw: [...],          elements appended to the answer as they are
//   delay_ms: 0,         waits before answering (forever when negative)
//   fail: "garbage" | "exit"   prints no JSON array, or exits with status 3 and nothing on standard output
// }
// Every run appends { args, length, text } (the text cut to 200 characters) to calls.jsonl beside the settings.
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';

const config = process.env.XDG_CONFIG_HOME || path.join(process.env.HOME ?? '', '.config');
const dir = path.join(config, 'Evrane');
const settings = JSON.parse(readFileSync(path.join(dir, 'uvakcorrect.json'), 'utf8'));
const table = settings.stand_in ?? {};

const args = process.argv.slice(2);
const expected = ['verifier', '-', '--json', '--sans-style'];
const international = args.length === 5 && args[4] === '--international';
if (!expected.every((a, i) => args[i] === a) || !(args.length === 4 || international)) {
  process.stderr.write(`usage : uvakcorrect verifier - --json --sans-style [--international] (reçu : ${args.join(' ')})\n`);
  process.exit(64);
}

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const text = Buffer.concat(chunks).toString('utf8');
appendFileSync(
  path.join(dir, 'calls.jsonl'),
  JSON.stringify({ args, length: [...text].length, text: text.slice(0, 200) }) + '\n',
);

if (table.delay_ms)
  await new Promise((resolve) => (table.delay_ms < 0 ? setInterval(() => {}, 60000) : setTimeout(resolve, table.delay_ms)));

if (table.fail === 'garbage') {
  process.stdout.write('pas une liste\n');
  process.stderr.write('  dictionnaire introuvable \n');
  process.exit(0);
}
if (table.fail === 'exit') {
  process.stderr.write('licence expirée\n');
  process.exit(3);
}

// Positions in code points, as the real program counts them.
const remarks = [];
const words = table.words ?? {};
let index = 0;
let start = -1;
let word = '';
const flush = () => {
  for (const r of words[word] ?? []) remarks.push({ start_char: start, end_char: index, ...r });
  start = -1;
  word = '';
};
for (const ch of text) {
  if (/[\p{L}\p{N}]/u.test(ch)) {
    if (start < 0) start = index;
    word += ch;
  } else if (start >= 0) flush();
  index++;
}
if (start >= 0) flush();
remarks.push(...(table.raw ?? []));
process.stdout.write(JSON.stringify(remarks));
