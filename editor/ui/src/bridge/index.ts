// The page's one road to the backend and to the window shell: calls (one JSON string each way) and events.
// A document's text above a few MiB travels beside the JSON as raw slices: pulled after a reply that names
// its handle, pushed after the call that names them, while its command takes them (docs/bridge.md).
export { delivered, listen } from './events';
export { answered, calls, invoke } from './invoke';
export { shell } from './shell';
export { slices, SLICE_UNITS } from './slices';
export { cancelled } from './types';
export type { CallOptions, FileFilter, Menu, MenuItem, Opened, TextError, TextSource } from './types';
