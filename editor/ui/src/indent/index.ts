// Guessing a text's indentation from its leading whitespace.

export interface Indent {
  tabs: boolean;
  width: number;
}

/** Tabs (width 0) or spaces of the most frequent step; nothing when the text gives no clue. */
export function detectIndent(text: string, limit = 2000): Indent | null {
  let tabLines = 0;
  let spaceLines = 0;
  let previous = 0;
  const steps = new Map<number, number>();
  let start = 0;
  for (let read = 0; read < limit && start <= text.length; read++) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    start = end + 1;
    if (line.trim() === '') continue;
    if (line[0] === '\t') {
      tabLines++;
      previous = 0;
      continue;
    }
    let s = 0;
    while (line[s] === ' ') s++;
    if (s % 2 === 1 && line[s] === '*') continue;
    if (s > 0) spaceLines++;
    const d = Math.abs(s - previous);
    if (d >= 2) steps.set(d, (steps.get(d) ?? 0) + 1);
    previous = s;
  }
  if (tabLines === 0 && spaceLines === 0) return null;
  if (tabLines > spaceLines) return { tabs: true, width: 0 };
  let best = 0;
  let bestCount = 0;
  for (const [d, count] of steps) {
    if (d > 8) continue;
    if (count > bestCount || (count === bestCount && d < best)) {
      best = d;
      bestCount = count;
    }
  }
  return best ? { tabs: false, width: best } : null;
}
