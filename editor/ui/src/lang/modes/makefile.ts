// Line mode for makefiles: recipes, comments, variable references, directives, definitions and targets.
import type { StreamParser, StringStream } from '@codemirror/language';

export interface MakeState {
  recipe: boolean;
}

const directive =
  /^(?:ifeq|ifneq|ifdef|ifndef|else|endif|include|-include|sinclude|override|export|unexport|define|endef|vpath|undefine|private)\b/;
const definition = /^[^\s:=#?+!]+(?=\s*(?:::=|:=|\?=|\+=|!=|=))/;
const targets = /^[^:=#]+(?=\s*::?(?!=))/;
const operator = /^(?:::=|:=|\?=|\+=|!=|=|::|:)/;

function reference(stream: StringStream): void {
  const open = stream.peek();
  if (open !== '(' && open !== '{') {
    stream.next();
    return;
  }
  stream.next();
  let depth = 1;
  while (depth > 0 && !stream.eol()) {
    const ch = stream.next();
    if (ch === '(' || ch === '{') depth++;
    else if (ch === ')' || ch === '}') depth--;
  }
}

export const makefile: StreamParser<MakeState> = {
  name: 'makefile',
  startState: () => ({ recipe: false }),
  copyState: (state) => ({ recipe: state.recipe }),
  token(stream, state) {
    if (stream.sol()) state.recipe = stream.string.charAt(0) === '\t';
    if (stream.eatSpace()) return null;
    const ch = stream.peek();
    if (ch === '#') {
      stream.skipToEnd();
      return 'comment';
    }
    if (ch === '$') {
      stream.next();
      reference(stream);
      return 'variableName.special';
    }
    if (state.recipe) {
      stream.next();
      if (ch === '@' || ch === '-') return 'operator';
      if (ch === '"' || ch === "'") {
        while (!stream.eol()) if (stream.next() === ch) break;
        return 'string';
      }
      return null;
    }
    if (stream.sol() || stream.column() === stream.indentation()) {
      if (stream.match(directive)) return 'keyword';
      if (stream.match(definition)) return 'variableName.definition';
      if (stream.match(targets)) return 'labelName';
    }
    if (stream.match(operator)) return 'operator';
    stream.next();
    return null;
  },
  languageData: { commentTokens: { line: '#' } },
};
