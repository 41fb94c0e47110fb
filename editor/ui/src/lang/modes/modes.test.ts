import { describe, expect, it } from 'vitest';
import { StringStream, type StreamParser } from '@codemirror/language';
import { log } from './log';
import { makefile } from './makefile';

/** The styled tokens of some lines, as [text, style] pairs (whitespace and unstyled tokens kept). */
function tokens<S>(mode: StreamParser<S>, lines: string[]): [string, string | null][] {
  const state = (mode.startState ? mode.startState(4) : null) as S;
  const out: [string, string | null][] = [];
  for (const line of lines) {
    const stream = new StringStream(line, 4, 4);
    while (!stream.eol()) {
      const style = mode.token(stream, state) ?? null;
      if (stream.pos === stream.start) throw new Error(`no progress at ${stream.pos} in ${line}`);
      out.push([line.slice(stream.start, stream.pos), style]);
      stream.start = stream.pos;
    }
  }
  return out;
}

const styled = <S>(mode: StreamParser<S>, ...lines: string[]) => tokens(mode, lines).filter(([, s]) => s !== null);

describe('log mode', () => {
  it('styles a timestamp, error words and an address with its port', () => {
    expect(tokens(log, ['2024-05-01T13:45:12.5Z ERROR Échec de connexion à 10.0.0.1:5432'])).toEqual([
      ['2024-05-01T13:45:12.5Z', 'number'],
      [' ', null],
      ['ERROR', 'invalid'],
      [' ', null],
      ['Échec', 'invalid'],
      [' ', null],
      ['de', null],
      [' ', null],
      ['connexion', null],
      [' ', null],
      ['à', null],
      [' ', null],
      ['10.0.0.1:5432', 'number'],
    ]);
  });

  it.each([
    ['2024-05-01 13:45:12,123+02:00 x', [['2024-05-01 13:45:12,123+02:00', 'number']]],
    ['2024-05-01 x', [['2024-05-01', 'number']]],
    ['ERRORS TERROR x', []],
    ['ERROR: disk', [['ERROR', 'invalid']]],
    ['[ERROR] disk full', []],
    ['level=ERROR', []],
    [
      'Jan 12 10:00:00 host kernel: [ 5.123] ok',
      [
        ['Jan 12', 'number'],
        ['10:00:00', 'number'],
        ['[ 5.123]', 'number'],
      ],
    ],
    ['x Jan 12', []],
    ['OK ok Ok', [['OK', 'atom']]],
    [
      'WARN Avertissement NOTICE',
      [
        ['WARN', 'keyword'],
        ['Avertissement', 'keyword'],
        ['NOTICE', 'keyword'],
      ],
    ],
    [
      'DEBUG TRACE FINEST',
      [
        ['DEBUG', 'comment'],
        ['TRACE', 'comment'],
        ['FINEST', 'comment'],
      ],
    ],
    ['erreur échecs Erreurs', [['erreur', 'invalid']]],
    ['see https://x.org/a?b=1 now', [['https://x.org/a?b=1', 'link']]],
    ['file:///tmp/a.log', [['file:///tmp/a.log', 'link']]],
    ['msg "a \\" b" end', [['"a \\" b"', 'string']]],
    ['msg "open', []],
    ['at 0x1F2e ok', [['0x1F2e', 'number']]],
    ['0x12zz', []],
    [
      '12/05/2024 3.4.24',
      [
        ['12/05/2024', 'number'],
        ['3.4.24', 'number'],
      ],
    ],
    ['1.2.3.4x 300.1.2.3', [['300.1.2.3', 'number']]],
    ['v12 1234 x', []],
  ])('%s', (line, expected) => {
    expect(styled(log, line)).toEqual(expected);
  });
});

describe('makefile mode', () => {
  it('styles definitions, operators and targets', () => {
    expect(styled(makefile, 'CC := gcc')).toEqual([
      ['CC', 'variableName.definition'],
      [':=', 'operator'],
    ]);
    expect(styled(makefile, 'all clean: build')).toEqual([
      ['all clean', 'labelName'],
      [':', 'operator'],
    ]);
  });

  it('takes a quoted part of a recipe as one string, $ included', () => {
    expect(tokens(makefile, ['\t@echo "$(CC)"'])).toEqual([
      ['\t', null],
      ['@', 'operator'],
      ['e', null],
      ['c', null],
      ['h', null],
      ['o', null],
      [' ', null],
      ['"$(CC)"', 'string'],
    ]);
  });

  it.each([
    [
      'ifeq ($(OS),Darwin)',
      [
        ['ifeq', 'keyword'],
        ['$(OS)', 'variableName.special'],
      ],
    ],
    ['  -include deps.mk', [['-include', 'keyword']]],
    [
      'X ?= $(shell echo $(Y)) # note',
      [
        ['X', 'variableName.definition'],
        ['?=', 'operator'],
        ['$(shell echo $(Y))', 'variableName.special'],
        ['# note', 'comment'],
      ],
    ],
    [
      'OBJS += a.o',
      [
        ['OBJS', 'variableName.definition'],
        ['+=', 'operator'],
      ],
    ],
    [
      'V ::= 1',
      [
        ['V', 'variableName.definition'],
        ['::=', 'operator'],
      ],
    ],
    [
      '%.o:: %.c',
      [
        ['%.o', 'labelName'],
        ['::', 'operator'],
      ],
    ],
    [
      '\t-rm -f $@ $$x',
      [
        ['-', 'operator'],
        ['-', 'operator'],
        ['$@', 'variableName.special'],
        ['$$', 'variableName.special'],
      ],
    ],
    [
      "\techo 'a # b' # c",
      [
        ["'a # b'", 'string'],
        ['# c', 'comment'],
      ],
    ],
    ['${unclosed', [['${unclosed', 'variableName.special']]],
    ['define X', [['define', 'keyword']]],
    [
      'exporter: x',
      [
        ['exporter', 'labelName'],
        [':', 'operator'],
      ],
    ],
  ])('%j', (line, expected) => {
    expect(styled(makefile, line)).toEqual(expected);
  });

  it('knows the recipe state per line and the comment token', () => {
    expect(styled(makefile, '\tCC := x', 'CC := x')).toEqual([
      ['CC', 'variableName.definition'],
      [':=', 'operator'],
    ]);
    expect(makefile.languageData?.commentTokens).toEqual({ line: '#' });
    expect(log.languageData?.commentTokens).toBeUndefined();
  });
});
