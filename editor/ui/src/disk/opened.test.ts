import { describe, expect, it } from 'vitest';
import type { Opened } from '../bridge';
import { openedFields } from './opened';

const read = (o: Partial<Opened>): Opened => ({
  text: 'texte\n',
  encoding: 'windows-1252',
  bom: false,
  eol: 'crlf',
  mixed_eol: false,
  lossy: false,
  stat: { exists: true, mtime: 1, size: 6 },
  readonly: false,
  ...o,
});

describe('a reading of a file made into document fields', () => {
  it('shows one banner, the copy a save left first, then lost bytes, bytes a save would change, mixed line endings, read-only', () => {
    const cases: [Partial<Opened>, string | null][] = [
      [{}, null],
      [{ leftover: '/d/a.txt.uvaktext-recovery', lossy: true, mixed_eol: true, readonly: true }, 'Un enregistrement'],
      [{ lossy: true, mixed_eol: true, readonly: true }, 'Certains octets ne sont pas valides en Windows-1252 : '],
      [{ encoding: 'Big5', rewritten: 31, mixed_eol: true }, '31 caractères de ce fichier seraient enregistrés en Big5 '],
      [{ encoding: 'Big5', rewritten: 1 }, 'Un caractère de ce fichier serait enregistré en Big5 '],
      [{ mixed_eol: true, readonly: true }, 'Fins de ligne mélangées : elles seront enregistrées en CRLF.'],
      [{ readonly: true }, 'Lecture seule : '],
    ];
    for (const [o, start] of cases) {
      const banner = openedFields(read(o)).banner;
      if (start === null) expect(banner, JSON.stringify(o)).toBeNull();
      else expect(banner?.text.startsWith(start), `${JSON.stringify(o)}: ${banner?.text}`).toBe(true);
    }
  });
});
