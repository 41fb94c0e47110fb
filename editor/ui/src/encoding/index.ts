// Save encodings and line-ending styles offered by the interface, and how they are labelled.

export interface EncodingRow {
  encoding: string;
  bom: boolean;
  label: string;
}

const row = (encoding: string, bom: boolean, label: string): EncodingRow => ({ encoding, bom, label });

export const encodings: readonly EncodingRow[] = [
  row('UTF-8', false, 'UTF-8'),
  row('UTF-8', true, 'UTF-8 avec BOM'),
  row('UTF-16LE', true, 'UTF-16 LE'),
  row('UTF-16BE', true, 'UTF-16 BE'),
  row('windows-1252', false, 'Occidental (Windows-1252)'),
  row('ISO-8859-1', false, 'Occidental (ISO-8859-1)'),
  row('ISO-8859-15', false, 'Occidental (ISO-8859-15)'),
  row('macintosh', false, 'Occidental (Mac Roman)'),
  row('windows-1250', false, 'Europe centrale (Windows-1250)'),
  row('ISO-8859-2', false, 'Europe centrale (ISO-8859-2)'),
  row('windows-1251', false, 'Cyrillique (Windows-1251)'),
  row('KOI8-R', false, 'Cyrillique (KOI8-R)'),
  row('windows-1253', false, 'Grec (Windows-1253)'),
  row('windows-1254', false, 'Turc (Windows-1254)'),
  row('windows-1255', false, 'Hébreu (Windows-1255)'),
  row('windows-1256', false, 'Arabe (Windows-1256)'),
  row('windows-1257', false, 'Balte (Windows-1257)'),
  row('windows-874', false, 'Thaï (Windows-874)'),
  row('Shift_JIS', false, 'Japonais (Shift_JIS)'),
  row('EUC-JP', false, 'Japonais (EUC-JP)'),
  row('GBK', false, 'Chinois simplifié (GBK)'),
  row('gb18030', false, 'Chinois simplifié (GB18030)'),
  row('Big5', false, 'Chinois traditionnel (Big5)'),
  row('EUC-KR', false, 'Coréen (EUC-KR)'),
];

export function sameEncoding(a: string, aBom: boolean, b: string, bBom: boolean): boolean {
  return a.toLowerCase() === b.toLowerCase() && aBom === bBom;
}

/** How any encoding name reported by the backend is shown. */
export function encodingLabel(name: string, bom: boolean): string {
  const lower = name.toLowerCase();
  if (lower === 'utf-8') return bom ? 'UTF-8 avec BOM' : 'UTF-8';
  if (lower === 'utf-16le' || lower === 'utf-16be')
    return (lower === 'utf-16le' ? 'UTF-16 LE' : 'UTF-16 BE') + (bom ? '' : ' sans BOM');
  if (name === 'macintosh') return 'Mac Roman';
  return name.replace(/^windows-/i, 'Windows-');
}

export type Eol = 'lf' | 'crlf' | 'cr';

export const eols: readonly { id: Eol; label: string; short: string }[] = [
  { id: 'lf', label: 'LF (Linux, macOS)', short: 'LF' },
  { id: 'crlf', label: 'CRLF (Windows)', short: 'CRLF' },
  { id: 'cr', label: 'CR (ancien Mac OS)', short: 'CR' },
];

export function eolShort(id: string): string {
  return eols.find((e) => e.id === id)?.short ?? 'LF';
}
