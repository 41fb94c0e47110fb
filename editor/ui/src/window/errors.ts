// Every failed backend call becomes a record with a code and a message.
import type { TextError } from '../bridge';

export function normalizeError(value: unknown): TextError {
  if (value && typeof value === 'object' && 'code' in value && 'message' in value) {
    const v = value as TextError;
    return { ...v, code: String(v.code), message: String(v.message) };
  }
  if (value instanceof Error) return { code: 'io', message: value.message };
  return { code: 'io', message: typeof value === 'string' ? value : (JSON.stringify(value) ?? String(value)) };
}
