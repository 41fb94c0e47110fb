export { WindowCore } from './core';
export { onActiveDoc } from './commands';
export type { AppInfo, CommandRow, DocChange, Feature, WindowContext, Work } from './feature';
export type { DialogButton, DialogSpec } from './dialogs';
export { HIGHLIGHT_LIMIT, isPristine, type CreateOptions } from './documents';
export { normalizeError } from './errors';
export { WRAP_FORCED, wideKnown } from './editor';
export { App } from './view';
export { testSurface, type Snapshot, type TestSurface } from './testing';
