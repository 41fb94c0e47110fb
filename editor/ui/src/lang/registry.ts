// The language registry: order matters, every search takes the first entry that matches.
import type { Extension } from '@codemirror/state';

export type Loader = () => Promise<Extension>;

export interface LangEntry {
  id: string;
  name: string;
  /** File name extensions, without the dot. */
  ext: readonly string[];
  /** Whole file names. */
  names: readonly string[];
  /** Starts of file names ("Dockerfile." for "Dockerfile.dev"). */
  prefixes: readonly string[];
  /** Programs a first line's "#!" may name. */
  interpreters: readonly string[];
  /** Without one, the language has no highlighting. */
  load?: Loader;
}

// Each loader is its own dynamic import, so every language lands in its own chunk and is fetched on
// first use; the line modes go through the stream-language adapter.
const stream = (mod: Promise<any>, key: string): Promise<Extension> =>
  Promise.all([mod, import('@codemirror/language')]).then(([m, { StreamLanguage }]) => StreamLanguage.define(m[key]));

/** A row of the table: the lists it leaves out are empty. */
type LangRow = Pick<LangEntry, 'id' | 'name' | 'load'> & Partial<Pick<LangEntry, 'ext' | 'names' | 'prefixes' | 'interpreters'>>;

const rows: LangRow[] = [
  { id: 'plain', name: 'Texte brut', ext: ['txt', 'text'] },
  {
    id: 'markdown',
    name: 'Markdown',
    ext: ['md', 'markdown', 'mkd', 'mdown', 'mdwn', 'mkdn'],
    load: () => import('./packages/markdown').then((m) => m.default()),
  },
  {
    id: 'json',
    name: 'JSON',
    ext: ['json', 'jsonc', 'json5', 'geojson', 'webmanifest', 'jsonl', 'ndjson', 'har', 'ipynb'],
    names: ['.babelrc', '.eslintrc', '.prettierrc', 'composer.lock', '.jshintrc'],
    load: () => import('@codemirror/lang-json').then((m) => m.json()),
  },
  {
    id: 'xml',
    name: 'XML',
    ext: [
      'xml',
      'xsd',
      'xsl',
      'xslt',
      'svg',
      'plist',
      'xaml',
      'csproj',
      'vbproj',
      'ui',
      'glade',
      'kml',
      'gpx',
      'rss',
      'atom',
      'wsdl',
      'xul',
      'qrc',
      'metainfo',
      'appdata',
      'fodt',
      'fods',
      'fodp',
    ],
    load: () => import('@codemirror/lang-xml').then((m) => m.xml({ autoCloseTags: false })),
  },
  {
    id: 'html',
    name: 'HTML',
    ext: ['html', 'htm', 'xhtml', 'shtml', 'vue', 'svelte'],
    load: () => import('@codemirror/lang-html').then((m) => m.html({ autoCloseTags: false })),
  },
  {
    id: 'css',
    name: 'CSS',
    ext: ['css', 'scss', 'less', 'qss'],
    load: () => import('@codemirror/lang-css').then((m) => m.css()),
  },
  {
    id: 'javascript',
    name: 'JavaScript',
    ext: ['js', 'mjs', 'cjs', 'jsx'],
    interpreters: ['node', 'nodejs', 'deno', 'bun'],
    load: () => import('./packages/script').then((m) => m.javascript()),
  },
  {
    id: 'typescript',
    name: 'TypeScript',
    ext: ['mts', 'cts', 'tsx'],
    load: () => import('./packages/script').then((m) => m.typescript()),
  },
  {
    id: 'python',
    name: 'Python',
    ext: ['py', 'pyw', 'pyi', 'pyx', 'gyp', 'bzl'],
    names: ['SConstruct', 'SConscript', 'BUILD', 'WORKSPACE', 'Snakefile'],
    interpreters: ['python', 'python2', 'python3', 'pypy', 'pypy3'],
    load: () => import('@codemirror/lang-python').then((m) => m.python()),
  },
  { id: 'rust', name: 'Rust', ext: ['rs'], load: () => import('@codemirror/lang-rust').then((m) => m.rust()) },
  {
    id: 'cpp',
    name: 'C / C++',
    ext: [
      'c',
      'h',
      'cpp',
      'cc',
      'cxx',
      'c++',
      'hpp',
      'hh',
      'hxx',
      'h++',
      'ino',
      'inl',
      'ipp',
      'tpp',
      'm',
      'mm',
      'cu',
      'glsl',
      'vert',
      'frag',
    ],
    load: () => import('@codemirror/lang-cpp').then((m) => m.cpp()),
  },
  { id: 'java', name: 'Java', ext: ['java', 'jav'], load: () => import('@codemirror/lang-java').then((m) => m.java()) },
  {
    id: 'php',
    name: 'PHP',
    ext: ['php', 'phtml', 'php3', 'php4', 'php5', 'php7', 'phps', 'inc'],
    interpreters: ['php'],
    load: () => import('@codemirror/lang-php').then((m) => m.php()),
  },
  {
    id: 'sql',
    name: 'SQL',
    ext: ['sql', 'ddl', 'dml', 'psql', 'mysql', 'sqlite'],
    load: () => import('@codemirror/lang-sql').then((m) => m.sql()),
  },
  {
    id: 'yaml',
    name: 'YAML',
    ext: ['yaml', 'yml', 'sls'],
    names: ['.clang-format', '.clang-tidy', '.yamllint'],
    load: () => import('@codemirror/lang-yaml').then((m) => m.yaml()),
  },
  { id: 'go', name: 'Go', ext: ['go'], load: () => import('@codemirror/lang-go').then((m) => m.go()) },
  {
    id: 'shell',
    name: 'Shell (Bash)',
    ext: ['sh', 'bash', 'zsh', 'ksh', 'csh', 'tcsh', 'fish', 'ebuild', 'eclass', 'bats', 'command', 'env'],
    names: [
      '.bashrc',
      '.bash_profile',
      '.bash_login',
      '.bash_logout',
      '.bash_aliases',
      '.bash_functions',
      '.profile',
      '.zshrc',
      '.zprofile',
      '.zshenv',
      '.zlogin',
      '.zlogout',
      '.kshrc',
      '.xprofile',
      '.xsession',
      '.xinitrc',
      'bashrc',
      'profile',
      'PKGBUILD',
      'APKBUILD',
      '.env',
      'configure',
      'gradlew',
      '.envrc',
    ],
    prefixes: ['.env.'],
    interpreters: ['sh', 'bash', 'zsh', 'ksh', 'dash', 'ash', 'mksh', 'csh', 'tcsh', 'busybox'],
    load: () => stream(import('@codemirror/legacy-modes/mode/shell'), 'shell'),
  },
  {
    id: 'ini',
    name: 'INI / Propriétés',
    ext: [
      'ini',
      'cfg',
      'conf',
      'cnf',
      'properties',
      'prop',
      'desktop',
      'directory',
      'service',
      'socket',
      'timer',
      'mount',
      'automount',
      'target',
      'path',
      'slice',
      'network',
      'netdev',
      'link',
      'inf',
      'reg',
      'lnk',
      'url',
      'theme',
      'kdeglobals',
      'colors',
      'repo',
      'pls',
    ],
    names: [
      '.editorconfig',
      '.gitconfig',
      '.gitmodules',
      '.npmrc',
      '.pypirc',
      '.hgrc',
      'config',
      'kdeglobals',
      'kwinrc',
      'mimeapps.list',
      'gitconfig',
    ],
    load: () => stream(import('@codemirror/legacy-modes/mode/properties'), 'properties'),
  },
  {
    id: 'toml',
    name: 'TOML',
    ext: ['toml'],
    names: ['Cargo.lock', 'Pipfile', 'poetry.lock', 'uv.lock'],
    load: () => stream(import('@codemirror/legacy-modes/mode/toml'), 'toml'),
  },
  {
    id: 'diff',
    name: 'Diff / Patch',
    ext: ['diff', 'patch', 'rej', 'debdiff'],
    load: () => stream(import('@codemirror/legacy-modes/mode/diff'), 'diff'),
  },
  {
    id: 'dockerfile',
    name: 'Dockerfile',
    ext: ['dockerfile', 'containerfile'],
    names: ['Dockerfile', 'Containerfile'],
    prefixes: ['Dockerfile.', 'Containerfile.'],
    load: () => stream(import('@codemirror/legacy-modes/mode/dockerfile'), 'dockerFile'),
  },
  {
    id: 'makefile',
    name: 'Makefile',
    ext: ['mk', 'mak', 'make'],
    names: ['Makefile', 'makefile', 'GNUmakefile', 'Kbuild', 'Kconfig'],
    prefixes: ['Makefile.'],
    interpreters: ['make'],
    load: () => stream(import('./modes/makefile'), 'makefile'),
  },
  {
    id: 'cmake',
    name: 'CMake',
    ext: ['cmake'],
    names: ['CMakeLists.txt', 'CMakeCache.txt'],
    load: () => stream(import('@codemirror/legacy-modes/mode/cmake'), 'cmake'),
  },
  {
    id: 'lua',
    name: 'Lua',
    ext: ['lua', 'rockspec'],
    interpreters: ['lua', 'luajit'],
    load: () => stream(import('@codemirror/legacy-modes/mode/lua'), 'lua'),
  },
  {
    id: 'perl',
    name: 'Perl',
    ext: ['pl', 'pm', 'pod', 't', 'psgi'],
    interpreters: ['perl', 'perl5'],
    load: () => stream(import('@codemirror/legacy-modes/mode/perl'), 'perl'),
  },
  {
    id: 'ruby',
    name: 'Ruby',
    ext: ['rb', 'gemspec', 'rake', 'ru', 'erb'],
    names: ['Rakefile', 'Gemfile', 'Vagrantfile', 'Guardfile', 'Podfile', 'Brewfile'],
    interpreters: ['ruby'],
    load: () => stream(import('@codemirror/legacy-modes/mode/ruby'), 'ruby'),
  },
  {
    id: 'powershell',
    name: 'PowerShell',
    ext: ['ps1', 'psm1', 'psd1'],
    interpreters: ['pwsh', 'powershell'],
    load: () => stream(import('@codemirror/legacy-modes/mode/powershell'), 'powerShell'),
  },
  {
    id: 'nginx',
    name: 'Nginx',
    names: ['nginx.conf'],
    load: () => stream(import('@codemirror/legacy-modes/mode/nginx'), 'nginx'),
  },
  {
    id: 'protobuf',
    name: 'Protocol Buffers',
    ext: ['proto'],
    load: () => stream(import('@codemirror/legacy-modes/mode/protobuf'), 'protobuf'),
  },
  {
    id: 'log',
    name: 'Journal (log)',
    ext: ['log', 'out', 'err'],
    names: ['syslog', 'messages', 'dmesg', 'auth.log', 'kern.log', 'Xorg.0.log'],
    load: () => stream(import('./modes/log'), 'log'),
  },
];

export const languages: readonly LangEntry[] = rows.map((row) => ({
  ext: [],
  names: [],
  prefixes: [],
  interpreters: [],
  ...row,
}));

const byId = new Map(languages.map((l) => [l.id, l]));

/** The entry of an identifier; an unknown identifier gives the first entry ("plain"). */
export function lookup(id: string): LangEntry {
  return byId.get(id) ?? languages[0];
}

/** "ts" for TypeScript (its entry lists no such extension), else the first extension, else "txt". */
export function defaultExtension(id: string): string {
  if (id === 'typescript') return 'ts';
  return lookup(id).ext[0] ?? 'txt';
}
