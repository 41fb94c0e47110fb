/// <reference types="vite/client" />
import { describe, expect, it } from 'vitest';

/** The page's modules by their path from the page's folder ("/src/window/core.ts"). */
const modules: Record<string, string> = import.meta.glob(['/src/**/*.{ts,tsx}', '!**/*.test.ts'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

// The bundler puts a package that the entry imports at all into the entry whole: these come after the
// first frame, with the editing core or in the parts fetched later.
const coreOnly = /^@(codemirror\/(commands|language|search|lint|autocomplete|theme-one-dark|lang-[\w-]+|legacy-modes)|lezer)\b/;

/** What a module imports for its values, not for its types alone. */
function valueImports(file: string): string[] {
  const text = modules[file];
  const found: string[] = [];
  for (const m of text.matchAll(/^(?:import|export)\s+(type\s+)?(?:[^;'"]*?\sfrom\s+)?'([^']+)'/gms)) if (!m[1]) found.push(m[2]);
  return found;
}

function resolve(from: string, spec: string): string | null {
  const base = new URL(spec, `file://${from}`).pathname;
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`]) if (candidate in modules) return candidate;
  return null;
}

/** Every package the entry's static graph of our own modules imports, with a module that imports it. */
function entryPackages(): Map<string, string> {
  const packages = new Map<string, string>();
  const seen = new Set<string>();
  const queue = ['/src/main.tsx'];
  while (queue.length) {
    const file = queue.pop()!;
    if (seen.has(file)) continue;
    seen.add(file);
    for (const spec of valueImports(file)) {
      if (!spec.startsWith('.')) packages.set(spec, file);
      else {
        const next = resolve(file, spec);
        if (next) queue.push(next);
      }
    }
  }
  return packages;
}

describe('the page entry', () => {
  it('reaches the editing core and the packages behind it only through dynamic imports', () => {
    const packages = entryPackages();
    expect(packages.has('@codemirror/view')).toBe(true);
    expect([...packages].filter(([name]) => coreOnly.test(name))).toEqual([]);
  });
});
