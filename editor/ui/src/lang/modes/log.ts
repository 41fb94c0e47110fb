// Line mode for log files: timestamps, severity words, links, addresses, strings and hex numbers.
import type { StreamParser, StringStream } from '@codemirror/language';

const boundary = '(?![A-Za-z0-9_\\u00C0-\\u024F])';
const wordRule = (words: string[]) => new RegExp(`^(?:${words.join('|')})${boundary}`);

const severities: [RegExp, string][] = [
  [
    wordRule([
      'FATAL',
      'CRITICAL',
      'CRIT',
      'EMERG',
      'EMERGENCY',
      'ALERT',
      'ERROR',
      'ERR',
      'FAIL',
      'FAILED',
      'FAILURE',
      'PANIC',
      'SEVERE',
      'erreur',
      'échec',
      'Erreur',
      'Échec',
    ]),
    'invalid',
  ],
  [wordRule(['WARN', 'WARNING', 'AVERTISSEMENT', 'Avertissement', 'attention', 'Attention', 'NOTICE', 'DEPRECATED']), 'keyword'],
  [wordRule(['INFO', 'INFORMATION', 'OK', 'SUCCESS', 'DONE']), 'atom'],
  [wordRule(['DEBUG', 'DBG', 'TRACE', 'VERBOSE', 'FINE', 'FINER', 'FINEST']), 'comment'],
];

const isoDate = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2})?(?:[.,]\d+)?(?:Z|[+-]\d{2}:?\d{2})?)?/;
const numericDate = /^\d{1,2}[/.]\d{1,2}[/.]\d{2,4}/;
const time = /^\d{2}:\d{2}:\d{2}(?:[.,]\d+)?/;
const syslogDay = new RegExp(`^(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\s+\\d{1,2}${boundary}`);
const uptime = /^\[\s*\d+\.\d+\]/;
const url = /^(?:https?|file|ftp):\/\/\S*/;
const ipv4 = new RegExp(`^\\d{1,3}(?:\\.\\d{1,3}){3}(?::\\d+)?${boundary}`);
const quoted = /^"(?:[^"\\]|\\.)*"/;
const hex = new RegExp(`^0x[0-9a-fA-F]+${boundary}`);
const wordChars = /[A-Za-z0-9_\u00C0-\u024F]/;

export const log: StreamParser<null> = {
  name: 'log',
  token(stream: StringStream): string | null {
    if (stream.eatSpace()) return null;
    if (stream.match(isoDate) || stream.match(numericDate) || stream.match(time)) return 'number';
    if (stream.sol() && stream.match(syslogDay)) return 'number';
    if (stream.match(uptime)) return 'number';
    for (const [rule, style] of severities) if (stream.match(rule)) return style;
    if (stream.match(url)) return 'link';
    if (stream.match(ipv4)) return 'number';
    if (stream.match(quoted)) return 'string';
    if (stream.match(hex)) return 'number';
    stream.next();
    stream.eatWhile(wordChars);
    return null;
  },
};
