/// <reference types="vite/client" />
// The licences dialog follows the build: every production package of the page and every library the
// program links is covered by exactly one item, and no item names something the build no longer has.
import { describe, expect, it } from 'vitest';
import lockText from '../../../package-lock.json?raw';
import { components } from './licenses';

const read = (files: Record<string, string>) => Object.values(files);
const sources = read(
  import.meta.glob(['/../backend/**/*.{cc,hh}', '/../shell/**/*.{cc,hh}', '/../uvaktext.cpp', '!**/*_test.cc'], {
    query: '?raw',
    import: 'default',
    eager: true,
  }),
);
const cmake = read(
  import.meta.glob(['/../backend/**/CMakeLists.txt', '/../shell/CMakeLists.txt', '/../CMakeLists.txt'], {
    query: '?raw',
    import: 'default',
    eager: true,
  }),
);

/** Third-party header roots: the first folder of an include, or a bare ".hpp"; the system's own are left out. */
function headerRoots(): Set<string> {
  const system = new Set(['sys', 'netinet', 'arpa', 'mach-o', 'gtest', 'gmock']);
  const roots = new Set<string>();
  for (const text of sources)
    for (const [, name] of text.matchAll(/^#include <([^>]+)>/gm)) {
      const root = name.includes('/') ? name.split('/')[0] : name.endsWith('.hpp') ? name.slice(0, -4) : null;
      if (root && !system.has(root)) roots.add(root);
    }
  return roots;
}

function pkgConfigModules(): Set<string> {
  const modules = new Set<string>();
  for (const text of cmake)
    for (const [, list] of text.matchAll(/pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET ([^)]+)\)/g))
      for (const m of list.trim().split(/\s+/)) modules.add(`pkg:${m}`);
  return modules;
}

function productionPackages(): Map<string, string> {
  const lock = JSON.parse(lockText) as { packages: Record<string, { dev?: boolean; license?: string }> };
  const found = new Map<string, string>();
  for (const [where, entry] of Object.entries(lock.packages))
    if (where && !entry.dev) found.set(where.replace(/^.*node_modules\//, ''), entry.license ?? '');
  return found;
}

function covered(key: 'npm' | 'native'): string[] {
  return components.flatMap((c) => c[key] ?? []);
}

describe('licences', () => {
  it('cover the page’s production packages exactly once, with the licence each declares', () => {
    const packages = productionPackages();
    const names = covered('npm');
    expect(new Set(names).size).toBe(names.length);
    expect([...names].sort()).toEqual([...packages.keys()].sort());
    for (const c of components) for (const name of c.npm ?? []) expect([name, c.licence]).toEqual([name, packages.get(name)]);
  });

  it('cover the libraries the program includes and links exactly once', () => {
    expect(sources.length).toBeGreaterThan(20);
    const names = covered('native');
    expect(new Set(names).size).toBe(names.length);
    expect([...names].sort()).toEqual([...headerRoots(), ...pkgConfigModules()].sort());
  });
});
