// The language registry: order matters, every search takes the first entry that matches.
import type { Extension } from '@codemirror/state';
import { StreamLanguage } from '@codemirror/language';

export type Loader = () => Promise<Extension>;

export interface LangEntry {
  id: string;
  name: string;
  ext: readonly string[];
  names: readonly string[];
  prefixes: readonly string[];
  interpreters: readonly string[];
  load?: Loader;
}

// Each loader is its own dynamic import, so every language lands in its own chunk and is fetched on
// first use; the line modes go through the stream-language adapter.
const stream = (mod: Promise<any>, key: string): Promise<Extension> => mod.then((m) => StreamLanguage.define(m[key]));

const entry = (
  id: string,
  name: string,
  ext: string[],
  names: string[],
  prefixes: string[],
  interpreters: string[],
  load?: Loader,
): LangEntry => ({ id, name, ext, names, prefixes, interpreters, load });

export const languages: readonly LangEntry[] = [
  entry('plain', 'Texte brut', ['txt', 'text'], [], [], []),
  entry('markdown', 'Markdown', ['md', 'markdown', 'mkd', 'mdown', 'mdwn', 'mkdn'], [], [], [], () =>
    import('./packages/markdown').then((m) => m.default()),
  ),
  entry(
    'json',
    'JSON',
    ['json', 'jsonc', 'json5', 'geojson', 'webmanifest', 'jsonl', 'ndjson', 'har', 'ipynb'],
    ['.babelrc', '.eslintrc', '.prettierrc', 'composer.lock', '.jshintrc'],
    [],
    [],
    () => import('@codemirror/lang-json').then((m) => m.json()),
  ),
  entry(
    'xml',
    'XML',
    [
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
    [],
    [],
    [],
    () => import('@codemirror/lang-xml').then((m) => m.xml({ autoCloseTags: false })),
  ),
  entry('html', 'HTML', ['html', 'htm', 'xhtml', 'shtml', 'vue', 'svelte'], [], [], [], () =>
    import('@codemirror/lang-html').then((m) => m.html({ autoCloseTags: false })),
  ),
  entry('css', 'CSS', ['css', 'scss', 'less', 'qss'], [], [], [], () => import('@codemirror/lang-css').then((m) => m.css())),
  entry('javascript', 'JavaScript', ['js', 'mjs', 'cjs', 'jsx'], [], [], ['node', 'nodejs', 'deno', 'bun'], () =>
    import('./packages/script').then((m) => m.javascript()),
  ),
  entry('typescript', 'TypeScript', ['mts', 'cts', 'tsx'], [], [], [], () =>
    import('./packages/script').then((m) => m.typescript()),
  ),
  entry(
    'python',
    'Python',
    ['py', 'pyw', 'pyi', 'pyx', 'gyp', 'bzl'],
    ['SConstruct', 'SConscript', 'BUILD', 'WORKSPACE', 'Snakefile'],
    [],
    ['python', 'python2', 'python3', 'pypy', 'pypy3'],
    () => import('@codemirror/lang-python').then((m) => m.python()),
  ),
  entry('rust', 'Rust', ['rs'], [], [], [], () => import('@codemirror/lang-rust').then((m) => m.rust())),
  entry(
    'cpp',
    'C / C++',
    [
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
    [],
    [],
    [],
    () => import('@codemirror/lang-cpp').then((m) => m.cpp()),
  ),
  entry('java', 'Java', ['java', 'jav'], [], [], [], () => import('@codemirror/lang-java').then((m) => m.java())),
  entry('php', 'PHP', ['php', 'phtml', 'php3', 'php4', 'php5', 'php7', 'phps', 'inc'], [], [], ['php'], () =>
    import('@codemirror/lang-php').then((m) => m.php()),
  ),
  entry('sql', 'SQL', ['sql', 'ddl', 'dml', 'psql', 'mysql', 'sqlite'], [], [], [], () =>
    import('@codemirror/lang-sql').then((m) => m.sql()),
  ),
  entry('yaml', 'YAML', ['yaml', 'yml', 'sls'], ['.clang-format', '.clang-tidy', '.yamllint'], [], [], () =>
    import('@codemirror/lang-yaml').then((m) => m.yaml()),
  ),
  entry('go', 'Go', ['go'], [], [], [], () => import('@codemirror/lang-go').then((m) => m.go())),
  entry(
    'shell',
    'Shell (Bash)',
    ['sh', 'bash', 'zsh', 'ksh', 'csh', 'tcsh', 'fish', 'ebuild', 'eclass', 'bats', 'command', 'env'],
    [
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
    ['.env.'],
    ['sh', 'bash', 'zsh', 'ksh', 'dash', 'ash', 'mksh', 'csh', 'tcsh', 'busybox'],
    () => stream(import('@codemirror/legacy-modes/mode/shell'), 'shell'),
  ),
  entry(
    'ini',
    'INI / Propriétés',
    [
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
    [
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
    [],
    [],
    () => stream(import('@codemirror/legacy-modes/mode/properties'), 'properties'),
  ),
  entry('toml', 'TOML', ['toml'], ['Cargo.lock', 'Pipfile', 'poetry.lock', 'uv.lock'], [], [], () =>
    stream(import('@codemirror/legacy-modes/mode/toml'), 'toml'),
  ),
  entry('diff', 'Diff / Patch', ['diff', 'patch', 'rej', 'debdiff'], [], [], [], () =>
    stream(import('@codemirror/legacy-modes/mode/diff'), 'diff'),
  ),
  entry(
    'dockerfile',
    'Dockerfile',
    ['dockerfile', 'containerfile'],
    ['Dockerfile', 'Containerfile'],
    ['Dockerfile.', 'Containerfile.'],
    [],
    () => stream(import('@codemirror/legacy-modes/mode/dockerfile'), 'dockerFile'),
  ),
  entry(
    'makefile',
    'Makefile',
    ['mk', 'mak', 'make'],
    ['Makefile', 'makefile', 'GNUmakefile', 'Kbuild', 'Kconfig'],
    ['Makefile.'],
    ['make'],
    () => stream(import('../modes/makefile'), 'makefile'),
  ),
  entry('cmake', 'CMake', ['cmake'], ['CMakeLists.txt', 'CMakeCache.txt'], [], [], () =>
    stream(import('@codemirror/legacy-modes/mode/cmake'), 'cmake'),
  ),
  entry('lua', 'Lua', ['lua', 'rockspec'], [], [], ['lua', 'luajit'], () =>
    stream(import('@codemirror/legacy-modes/mode/lua'), 'lua'),
  ),
  entry('perl', 'Perl', ['pl', 'pm', 'pod', 't', 'psgi'], [], [], ['perl', 'perl5'], () =>
    stream(import('@codemirror/legacy-modes/mode/perl'), 'perl'),
  ),
  entry(
    'ruby',
    'Ruby',
    ['rb', 'gemspec', 'rake', 'ru', 'erb'],
    ['Rakefile', 'Gemfile', 'Vagrantfile', 'Guardfile', 'Podfile', 'Brewfile'],
    [],
    ['ruby'],
    () => stream(import('@codemirror/legacy-modes/mode/ruby'), 'ruby'),
  ),
  entry('powershell', 'PowerShell', ['ps1', 'psm1', 'psd1'], [], [], ['pwsh', 'powershell'], () =>
    stream(import('@codemirror/legacy-modes/mode/powershell'), 'powerShell'),
  ),
  entry('nginx', 'Nginx', [], ['nginx.conf'], [], [], () => stream(import('@codemirror/legacy-modes/mode/nginx'), 'nginx')),
  entry('protobuf', 'Protocol Buffers', ['proto'], [], [], [], () =>
    stream(import('@codemirror/legacy-modes/mode/protobuf'), 'protobuf'),
  ),
  entry(
    'log',
    'Journal (log)',
    ['log', 'out', 'err'],
    ['syslog', 'messages', 'dmesg', 'auth.log', 'kern.log', 'Xorg.0.log'],
    [],
    [],
    () => stream(import('../modes/log'), 'log'),
  ),
];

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
