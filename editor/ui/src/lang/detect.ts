// Language detection from a file name and a document's first line.
import { languages } from './registry';

const backupSuffix =
  /\.(bak|old|orig|save|swp|tmp|dist|sample|example|default|in|template|dpkg-dist|dpkg-old|dpkg-new|rpmnew|rpmsave|ucf-dist)$/i;

/** The last component of a path, split on slashes and backslashes. */
export function fileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** The identifier a file name alone gives: whole names, then names ignoring case and prefixes, then the extension. */
export function findByFileName(name: string): string | undefined {
  for (const l of languages) if (l.names.includes(name)) return l.id;
  const lower = name.toLowerCase();
  for (const l of languages) {
    if (l.names.some((n) => n.toLowerCase() === lower) || l.prefixes.some((p) => name.startsWith(p))) return l.id;
  }
  const dot = name.lastIndexOf('.');
  if (dot >= 0 && dot < name.length - 1) {
    const ext = name.slice(dot + 1).toLowerCase();
    if (ext === 'ts') return 'typescript';
    for (const l of languages) if (l.ext.includes(ext)) return l.id;
  }
  return undefined;
}

/** Removes a trailing "~" then one backup suffix; the name unchanged when neither is there. */
export function stripBackup(name: string): string {
  let out = name.endsWith('~') ? name.slice(0, -1) : name;
  out = out.replace(backupSuffix, '');
  return out;
}

const trailingVersion = (word: string) => word.replace(/[\d.]+$/, '') || word;

function interpreterOf(line: string): string | undefined {
  const words = line
    .slice(2)
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '');
  if (words.length === 0) return undefined;
  let interpreter = fileName(words[0]);
  if (interpreter === 'env') {
    const next = words.slice(1).find((w) => !w.startsWith('-'));
    if (next !== undefined) interpreter = fileName(next);
  }
  return trailingVersion(interpreter);
}

function fromContent(firstLine: string): string | undefined {
  const line = firstLine.replace(/^\uFEFF/, '').trimStart();
  if (line.startsWith('#!')) {
    const interpreter = interpreterOf(line);
    if (interpreter === undefined) return undefined;
    return languages.find((l) => l.interpreters.some((i) => trailingVersion(i) === interpreter))?.id;
  }
  if (/^<\?xml\b/i.test(line)) return 'xml';
  if (/^<!doctype\s+html/i.test(line) || /^<html[\s>]/i.test(line)) return 'html';
  if (/^<\?php\b/i.test(line)) return 'php';
  if (line.startsWith('diff --git ') || /^--- \S/.test(line) || /^Index: \S/.test(line)) return 'diff';
  // A modeline sits inside a comment ("# -*- mode: makefile -*-"), so it is looked for anywhere in the line.
  if (/-\*- mode: ?makefile/i.test(line)) return 'makefile';
  return undefined;
}

/** The language of a document from its path (or none) and its first line; "plain" at worst. */
export function detectLanguage(path: string | null | undefined, firstLine: string): string {
  if (path) {
    const name = fileName(path);
    const found = findByFileName(name);
    if (found === 'typescript' && name.toLowerCase().endsWith('.ts') && /^(<\?xml|<!doctype ts)/i.test(firstLine.trimStart()))
      return 'xml';
    if (found === 'ini' && /[/\\]nginx[/\\]/.test(path) && name.toLowerCase().endsWith('.conf')) return 'nginx';
    if (found) return found;
    let stripped = name;
    for (let pass = 0; pass < 3; pass++) {
      const next = stripBackup(stripped);
      if (next === stripped || next === '') break;
      stripped = next;
      const again = findByFileName(stripped);
      if (again) return again;
    }
  }
  return fromContent(firstLine) ?? 'plain';
}

/** The first line as detection reads it: up to the first line feed, at most 300 characters. */
export function firstLineOf(text: string): string {
  const end = text.indexOf('\n');
  return text.slice(0, Math.min(end < 0 ? text.length : end, 300));
}
