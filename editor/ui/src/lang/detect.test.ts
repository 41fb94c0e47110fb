import { describe, expect, it } from 'vitest';
import { defaultExtension, detectLanguage, languages, lookup, stripBackup } from './index';

describe('detectLanguage', () => {
  const cases: [string | null, string, string][] = [
    // whole names, prefixes and extensions
    ['/src/CMakeLists.txt', '', 'cmake'],
    ['/etc/nginx.conf', '', 'nginx'],
    ['/etc/nginx/sites/app.conf', '', 'nginx'],
    ['C:\\srv\\nginx\\app.CONF', '', 'nginx'],
    ['/etc/app.conf', '', 'ini'],
    ['/etc/nginx-old/app.conf', '', 'ini'],
    ['/etc/nginx/app.ini', '', 'ini'],
    ['/p/Makefile.am', '', 'makefile'],
    ['/p/.env.local', '', 'shell'],
    ['/p/Dockerfile.dev', '', 'dockerfile'],
    ['/p/makefile', '', 'makefile'],
    ['/p/MAKEFILE', '', 'makefile'],
    ['/p/notes.TXT', '', 'plain'],
    ['/home/u/.bashrc', '', 'shell'],
    ['/p/a.JSON', '', 'json'],
    ['/p/Cargo.lock', '', 'toml'],
    ['/p/app.tsx', '', 'typescript'],
    ['/p/weird.', '', 'plain'],
    // TypeScript's own rule and Qt translation files
    ['/p/foo.ts', 'const a = 1;', 'typescript'],
    ['/p/foo.ts', '  <?xml version="1.0"?>', 'xml'],
    ['/p/foo.TS', '<!DOCTYPE TS>', 'xml'],
    ['/p/foo.mts', '<?xml version="1.0"?>', 'typescript'],
    // backup suffixes
    ['/p/script.py~', '', 'python'],
    ['/p/app.ini.bak', '', 'ini'],
    ['/p/x.conf.dpkg-old', '', 'ini'],
    ['/p/configure.in', '', 'shell'],
    ['/p/a.json.BAK~', '', 'json'],
    ['/p/x.orig.bak.old.tmp.json.save', '', 'json'],
    ['/p/x.json.orig.bak.old.tmp', 'diff --git a b', 'diff'],
    ['/p/.bak', '', 'plain'],
    // first line
    [null, '#!/usr/bin/env python3', 'python'],
    ['/p/tool', '#!/usr/bin/env -S node --flags', 'javascript'],
    [null, '#!/bin/busybox sh', 'shell'],
    [null, '#! /usr/bin/perl -w', 'perl'],
    [null, '#!/opt/tool', 'plain'],
    [null, '#!/opt/tool\n<?xml', 'plain'],
    [null, '\uFEFF  #!/bin/bash', 'shell'],
    [null, '#!/usr/bin/python3.11', 'python'],
    [null, '<?xml version="1.0"?>', 'xml'],
    [null, '<?xmlfoo', 'plain'],
    [null, '<!DOCTYPE html>', 'html'],
    [null, '<html>', 'html'],
    [null, '<?php echo 1;', 'php'],
    [null, 'diff --git a/x b/x', 'diff'],
    [null, '--- a/x', 'diff'],
    [null, '---', 'plain'],
    [null, 'Index: foo.c', 'diff'],
    [null, 'index: foo.c', 'plain'],
    [null, '# -*- mode: makefile -*-', 'makefile'],
    [null, '-*- MODE:Makefile', 'makefile'],
    [null, 'hello', 'plain'],
  ];
  it.each(cases)('%s with %j is %s', (path, first, expected) => {
    expect(detectLanguage(path, first)).toBe(expected);
  });
});

describe('registry', () => {
  it('holds thirty entries in order, plain first, log last', () => {
    expect(languages).toHaveLength(30);
    expect(languages[0].id).toBe('plain');
    expect(languages[29].id).toBe('log');
    expect(languages.map((l) => l.id).slice(6, 11)).toEqual(['javascript', 'typescript', 'python', 'rust', 'cpp']);
  });

  it('gives no extension, whole name or interpreter to two entries', () => {
    for (const field of ['ext', 'names', 'interpreters'] as const) {
      const seen = new Map<string, string>();
      for (const l of languages)
        for (const v of l[field]) {
          expect(seen.get(v), `${field} ${v}`).toBeUndefined();
          seen.set(v, l.id);
        }
    }
  });

  it('has a loader for every entry but plain text', () => {
    expect(languages.filter((l) => !l.load).map((l) => l.id)).toEqual(['plain']);
  });

  it('looks unknown identifiers up as plain text', () => {
    expect(lookup('cobol').id).toBe('plain');
    expect(lookup('rust').name).toBe('Rust');
  });

  it.each([
    ['plain', 'txt'],
    ['nginx', 'txt'],
    ['markdown', 'md'],
    ['typescript', 'ts'],
    ['cpp', 'c'],
    ['unknown', 'txt'],
  ])('default extension of %s is %s', (id, ext) => {
    expect(defaultExtension(id)).toBe(ext);
  });

  it.each([
    ['a.txt~', 'a.txt'],
    ['a.txt.BAK', 'a.txt'],
    ['a.txt.bak~', 'a.txt'],
    ['a.conf.dpkg-dist', 'a.conf'],
    ['a.conf.ucf-dist', 'a.conf'],
    ['a.txt.rpmsave', 'a.txt'],
    ['a.txtbak', 'a.txtbak'],
    ['a.bak.txt', 'a.bak.txt'],
  ])('one backup pass turns %s into %s', (name, stripped) => {
    expect(stripBackup(name)).toBe(stripped);
  });
});
