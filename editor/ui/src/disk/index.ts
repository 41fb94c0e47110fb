// What the page knows of a document's file on disk, shared by the features that open, reload and
// restore documents: reading it, the fields and banner its reading gives, how it compares with what
// was known, and the banners of a file changed or removed behind the editor's back.
export { changed, deleted } from './banners';
export { compareStat, type Change } from './compare';
export { leftoverBanner, openedFields } from './opened';
export { readFile, type ReadFile } from './read';
