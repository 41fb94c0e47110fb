export { menuSpec, commandItems } from './spec';
export type { SpecItem, SpecMenu, SpecFlags } from './spec';
export { deriveKeys, editorKey } from './keys';
export type { KeySpec } from './keys';
export { RepeatFilter, REPEAT_WINDOW_MS } from './repeat';
export { buildNative, plainLabel, recentItems, recentLabels } from './native';
export { MenuBar } from './bar';
