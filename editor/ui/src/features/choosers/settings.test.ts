import { describe, expect, it } from 'vitest';
import type { Doc } from '../../doc';
import { defaultPrefs } from '../../prefs';
import type { WindowContext } from '../../window';
import { chooseEncoding, chooseEol, chooseIndent, preferredIndentChanged } from './settings';
import { Text } from '@codemirror/state';

/** Runs a command on a document and answers what it asked the window to change. */
function run(command: (ctx: WindowContext, doc: Doc, arg: string) => void, arg: string, doc: Partial<Doc> = {}) {
  const asked: object[] = [];
  const ctx = {
    prefs: { ...defaultPrefs, indentWidth: 3 },
    update: (_d: Doc, change: object) => asked.push({ update: change }),
    setIndent: (_d: Doc, indent: object) => asked.push({ indent }),
  } as unknown as WindowContext;
  command(ctx, { indent: { tabs: false, width: 0 }, ...doc } as Doc, arg);
  return asked;
}

describe('save settings and indentation', () => {
  it.each([
    ['enc.1', chooseEncoding, '1', {}, [{ update: { encoding: 'UTF-8', bom: true, encodingForced: true } }]],
    ['enc.10', chooseEncoding, '10', {}, [{ update: { encoding: 'windows-1251', bom: false, encodingForced: true } }]],
    ['enc.24 (no such row)', chooseEncoding, '24', {}, []],
    ['enc.x', chooseEncoding, 'x', {}, []],
    ['eol.crlf', chooseEol, 'crlf', {}, [{ update: { eol: 'crlf' } }]],
    ['eol.nl', chooseEol, 'nl', {}, []],
    ['indent.tabs with width 0 takes the preferred width', chooseIndent, 'tabs', {}, [{ indent: { tabs: true, width: 3 } }]],
    [
      'indent.spaces keeps the width',
      chooseIndent,
      'spaces',
      { indent: { tabs: true, width: 8 } },
      [{ indent: { tabs: false, width: 8 } }],
    ],
    ['indent.w.2 keeps tabs', chooseIndent, 'w.2', { indent: { tabs: true, width: 4 } }, [{ indent: { tabs: true, width: 2 } }]],
    ['indent.w.0', chooseIndent, 'w.0', {}, []],
    ['indent.other', chooseIndent, 'other', {}, []],
  ] as const)('%s', (_name, command, arg, doc, expected) => expect(run(command, arg, doc as Partial<Doc>)).toEqual(expected));
});

describe('a change of the preferred indentation', () => {
  const docOf = (text: string) => ({ name: text, view: { state: { doc: Text.of(text.split('\n')) } } }) as unknown as Doc;
  function apply(prefs: object, previous: object) {
    const set: [string, object][] = [];
    const ctx = {
      prefs: { ...defaultPrefs, ...prefs },
      docs: [docOf('a\n\tb\n\tc'), docOf('plain\ntext'), docOf('x\n  y\n    z\n  w')],
      setIndent: (d: Doc & { name: string }, indent: object) => set.push([d.name.split('\n')[0], indent]),
    } as unknown as WindowContext;
    preferredIndentChanged(ctx, { ...defaultPrefs, ...previous });
    return set;
  }

  it('reaches every document whose text tells nothing, or all of them without detection', () => {
    expect(apply({ indentWidth: 2 }, {})).toEqual([['plain', { tabs: false, width: 2 }]]);
    expect(apply({ indentWithTabs: true, detectIndent: false }, {}).map(([name]) => name)).toEqual(['a', 'plain', 'x']);
    expect(apply({ wrap: false }, {})).toEqual([]);
  });
});
