// The free components the program contains, each with its licence. `npm` names every package of the
// page's production dependencies that an item covers, `native` the headers and pkg-config modules of the
// libraries the program links; a test compares both with the build's real dependencies.

export interface Component {
  name: string;
  licence: string;
  npm?: string[];
  native?: string[];
}

const lang = (...names: string[]) => names.map((n) => `@codemirror/lang-${n}`);
const lezer = (...names: string[]) => names.map((n) => `@lezer/${n}`);

export const components: Component[] = [
  {
    name: 'CodeMirror 6 (éditeur de code, langages et modes)',
    licence: 'MIT',
    npm: [
      '@codemirror/autocomplete',
      '@codemirror/commands',
      '@codemirror/language',
      '@codemirror/legacy-modes',
      '@codemirror/lint',
      '@codemirror/search',
      '@codemirror/state',
      '@codemirror/streamparser',
      '@codemirror/theme-one-dark',
      '@codemirror/view',
      ...lang(
        'cpp',
        'css',
        'go',
        'html',
        'java',
        'javascript',
        'json',
        'markdown',
        'php',
        'python',
        'rust',
        'sql',
        'xml',
        'yaml',
      ),
      '@marijn/find-cluster-break',
      'crelt',
      'style-mod',
      'w3c-keyname',
    ],
  },
  {
    name: 'Lezer (analyseurs syntaxiques)',
    licence: 'MIT',
    npm: lezer(
      'common',
      'cpp',
      'css',
      'go',
      'highlight',
      'html',
      'java',
      'javascript',
      'json',
      'lr',
      'markdown',
      'php',
      'python',
      'rust',
      'xml',
      'yaml',
    ),
  },
  { name: 'Preact et Preact Signals', licence: 'MIT', npm: ['preact', '@preact/signals', '@preact/signals-core'] },
  { name: 'JSON for Modern C++ (nlohmann/json)', licence: 'MIT', native: ['nlohmann'] },
  { name: 'Asio', licence: 'Boost Software License 1.0', native: ['asio'] },
  { name: 'uchardet', licence: 'MPL 1.1, GPL 2 ou LGPL 2.1, au choix', native: ['uchardet', 'pkg:uchardet'] },
  { name: 'GLib et GIO', licence: 'LGPL 2.1 ou ultérieure', native: ['gio', 'pkg:gio-2.0'] },
  { name: 'GTK 3', licence: 'LGPL 2.1 ou ultérieure', native: ['gtk', 'pkg:gtk+-3.0'] },
  { name: 'WebKitGTK', licence: 'LGPL 2.1 et BSD à 2 clauses', native: ['webkit2', 'pkg:webkit2gtk-4.1'] },
];
