// Every failed backend call becomes a record with a code and a message; a path inside the message is
// shown as the user reads paths.
import type { TextError } from '../bridge';
import { shownPath } from '../doc';

export function normalizeError(value: unknown): TextError {
  if (value && typeof value === 'object' && 'code' in value && 'message' in value) {
    const v = value as TextError;
    return { ...v, code: String(v.code), message: shownPath(String(v.message)) };
  }
  if (value instanceof Error) return { code: 'io', message: shownPath(value.message) };
  return { code: 'io', message: shownPath(typeof value === 'string' ? value : (JSON.stringify(value) ?? String(value))) };
}
