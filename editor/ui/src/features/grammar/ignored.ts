// The remarks the user chose to ignore, kept by the window from its start; the remarks themselves and
// the diagnostics facility come with the first document checked.

/** Pairs of rule and remarked text that the user chose to ignore, for every document of a window. */
export class IgnoreList {
  private pairs = new Set<string>();
  private key = (rule: string, text: string) => `${rule}\u0000${text}`;
  add(rule: string, text: string): void {
    this.pairs.add(this.key(rule, text));
  }
  has(rule: string, text: string): boolean {
    return this.pairs.has(this.key(rule, text));
  }
}
