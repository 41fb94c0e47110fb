// The editor shell's state for one window, and the flows that open, create, save and close documents.
import { signal } from '@preact/signals';
import type { KeyBinding, ViewUpdate } from '@codemirror/view';
import { invoke, listen, shell, type TextError } from '../bridge';
import {
  computeModified, directory, displayName, isDirty, joinPath, nextUntitled, saveKey, type Banner, type Doc, type Stat,
} from '../doc';
import { encodingLabel, eolShort, type Eol } from '../encoding';
import { detectIndent } from '../indent';
import { defaultExtension, detectLanguage, fileName, firstLineOf, loadHighlighting } from '../lang';
import { deriveKeys, MenuBar, menuSpec, RepeatFilter } from '../menu';
import { defaultPrefs, isDark, normalizePrefs, type Prefs } from '../prefs';
import { DialogQueue, type DialogSpec } from './dialogs';
import { applyLook, createEditor, setLanguage } from './editor';
import { normalizeError } from './errors';
import { runCommand } from './commands';
import { checkStates } from './checks';
import { later } from './later';

// Texts longer than this (in the editor's UTF-16 units) open as plain text without highlighting.
export const HIGHLIGHT_LIMIT = 5 * 1024 * 1024;

export interface Opened {
  text: string;
  encoding: string;
  bom: boolean;
  eol: Eol;
  mixed_eol: boolean;
  lossy: boolean;
  stat: Stat;
  readonly: boolean;
}

export interface AppInfo {
  version: string;
  writer: boolean;
  platform: string;
}

export interface CheckerStatus {
  installed: boolean;
  enabled: boolean;
  version?: string;
}

interface CreateOptions {
  path?: string | null;
  encoding?: string;
  bom?: boolean;
  eol?: Eol;
  stat?: Stat | null;
  readonly?: boolean;
  banner?: Banner | null;
}

const textFilters = [
  { name: 'Tous les fichiers', extensions: ['*'] },
  {
    name: 'Fichiers texte',
    extensions: ['txt', 'md', 'log', 'json', 'xml', 'yaml', 'yml', 'ini', 'conf', 'cfg', 'toml', 'csv', 'sh', 'py', 'js', 'ts',
      'html', 'css', 'c', 'h', 'cpp', 'rs'],
  },
];

const nextFrame = (fn: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => fn()) : setTimeout(fn, 0);

export class Win {
  docs: Doc[] = [];
  activeId: number | null = null;
  prefs: Prefs = { ...defaultPrefs };
  prefsLoaded = false;
  systemDark = false;
  systemReported = false;
  appInfo: AppInfo = { version: '', writer: false, platform: '' };
  recent: string[] = [];
  checker: CheckerStatus | null = null;
  status: string | null = null;
  closing = false;
  menuBar = new MenuBar();
  menuInstalled = false;
  repeat = new RepeatFilter();
  readonly bindings: KeyBinding[];
  readonly dialogs = new DialogQueue(() => this.render());
  /** Bumped on every change the view shows. */
  readonly version = signal(0);
  editorsEl: HTMLElement | null = null;

  private nextId = 1;
  private statusToken = 0;
  private closeRunning = false;
  private torn = false;
  private disposers: (() => void)[] = [];
  private lookKey = '';

  constructor() {
    this.bindings = deriveKeys().map(({ key, command }) => ({
      key,
      preventDefault: true,
      run: () => {
        this.dispatch(command);
        return true;
      },
    }));
  }

  render(): void {
    this.version.value++;
  }

  active(): Doc | null {
    return this.docs.find((d) => d.id === this.activeId) ?? null;
  }

  // ----- start-up and tear-down

  async startup(): Promise<void> {
    try {
      const [info, prefs, recent] = await Promise.all([
        invoke<AppInfo>('app_info').catch((e) => {
          console.error('démarrage', e);
          return null;
        }),
        invoke('prefs_load').catch(() => ({})),
        invoke<string[]>('recent_files', { add: null, remove: null, clear: null }).catch(() => []),
      ]);
      if (this.torn) return;
      this.prefs = normalizePrefs(prefs);
      this.prefsLoaded = true;
      if (info) this.appInfo = info;
      this.recent = Array.isArray(recent) ? recent : [];
      await this.refreshAppearance();
      this.applyAppearance();
      this.checker = await invoke<CheckerStatus>('uvakcorrect_status').catch(() => null);
      await this.installMenus();
      this.disposers.push(listen('shell.menu', (id) => typeof id === 'string' && this.dispatch(id)));
      const launches = await invoke<string[]>('take_launches').catch(() => []);
      if (Array.isArray(launches) && launches.length > 0) await this.openPaths(launches);
      else this.newDoc();
      this.subscribe();
    } catch (error) {
      console.error('démarrage', error);
    }
  }

  private subscribe(): void {
    const on = (event: string, handler: (payload: any) => void) => this.disposers.push(listen(event, handler));
    on('launch', () => {
      invoke<string[]>('take_launches')
        .then((paths) => {
          if (Array.isArray(paths) && paths.length > 0) return this.openPaths(paths);
        })
        .catch(() => {});
    });
    on('prefs', (payload) => this.applyPrefs(normalizePrefs(payload), false));
    on('recent', (payload) => Array.isArray(payload) && this.setRecent(payload));
    on('shell.drop', (paths) => Array.isArray(paths) && paths.length > 0 && this.openPaths(paths));
    on('shell.close_requested', () => {
      if (!this.closing) this.closeWindow();
    });
    on('shell.focus', (focused) => {
      if (!focused) return;
      later.poll(this);
      this.refreshAppearance().then(() => this.applyAppearance());
      this.refreshChecker();
      this.menuBar.activate();
    });
    on('shell.theme_changed', () => this.refreshAppearance().then(() => this.applyAppearance()));
    if (typeof matchMedia === 'function') {
      const query = matchMedia('(prefers-color-scheme: dark)');
      const changed = () => this.refreshAppearance().then(() => this.applyAppearance());
      query.addEventListener('change', changed);
      this.disposers.push(() => query.removeEventListener('change', changed));
    }
    const timer = setInterval(() => later.poll(this), 2000);
    this.disposers.push(() => clearInterval(timer));
  }

  teardown(): void {
    this.torn = true;
    for (const dispose of this.disposers.splice(0)) dispose();
  }

  // ----- appearance, checker, menus

  async refreshAppearance(): Promise<void> {
    const answer = await invoke<string | null>('system_theme').catch(() => null);
    if (answer === 'dark' || answer === 'light') {
      this.systemReported = true;
      this.systemDark = answer === 'dark';
    } else {
      this.systemReported = false;
      this.systemDark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
    }
  }

  dark(): boolean {
    return isDark(this.prefs, this.systemDark);
  }

  /** Puts the page, every editor and the native window in the current look; does nothing when unchanged. */
  applyAppearance(force = false): void {
    if (!this.prefsLoaded) return;
    const dark = this.dark();
    const key = JSON.stringify([this.prefs, dark, this.systemReported]);
    if (key === this.lookKey && !force) return;
    this.lookKey = key;
    const root = document.documentElement;
    root.classList.toggle('dark', dark);
    root.style.colorScheme = dark ? 'dark' : 'light';
    for (const doc of this.docs) applyLook(doc.view, { prefs: this.prefs, dark });
    const theme = this.prefs.theme === 'system' && !this.systemReported ? 'system' : dark ? 'dark' : 'light';
    shell.setTheme(theme).catch(() => {});
    this.render();
  }

  async refreshChecker(): Promise<void> {
    const status = await invoke<CheckerStatus>('uvakcorrect_status').catch(() => null);
    const wasInstalled = !!this.checker?.installed;
    this.checker = status;
    for (const doc of this.docs) later.decideSpell(this, doc);
    if (!!status?.installed !== wasInstalled) await this.installMenus();
    this.render();
  }

  async installMenus(): Promise<void> {
    const mac = typeof navigator !== 'undefined' && navigator.platform.toLowerCase().includes('mac');
    try {
      await this.menuBar.install(menuSpec({ writer: this.appInfo.writer, uvakcorrect: !!this.checker?.installed, mac }));
      this.menuInstalled = true;
    } catch (error) {
      console.error('menus', error);
    }
    this.menuBar.setRecent(this.recent);
    this.render();
  }

  setRecent(list: string[]): void {
    this.recent = list;
    this.menuBar.setRecent(list);
    this.render();
  }

  private recentCall(args: { add?: string; remove?: string; clear?: boolean }): Promise<void> {
    return invoke<string[]>('recent_files', { add: args.add ?? null, remove: args.remove ?? null, clear: args.clear ?? null })
      .then((list) => {
        if (Array.isArray(list)) this.setRecent(list);
      })
      .catch(() => {});
  }

  addRecent(path: string): Promise<void> {
    return this.recentCall({ add: path });
  }
  removeRecent(path: string): Promise<void> {
    return this.recentCall({ remove: path });
  }
  clearRecent(): Promise<void> {
    return this.recentCall({ clear: true });
  }

  /** After every render: bring the native check marks in line with the page. */
  afterRender(): void {
    if (!this.menuInstalled || !this.prefsLoaded) return;
    this.menuBar.setChecked(checkStates(this));
  }

  // ----- documents

  createDoc(text: string, o: CreateOptions = {}): Doc {
    const host = document.createElement('div');
    host.className = 'editor-host';
    host.hidden = true;
    this.editorsEl!.append(host);
    const big = text.length > HIGHLIGHT_LIMIT;
    const lang = big ? 'plain' : detectLanguage(o.path ?? null, firstLineOf(text));
    let indent = { tabs: this.prefs.indentWithTabs, width: this.prefs.indentWidth };
    if (this.prefs.detectIndent) {
      const found = detectIndent(text);
      if (found) indent = { tabs: found.tabs, width: found.width || this.prefs.indentWidth };
    }
    const doc = {} as Doc;
    const view = createEditor({
      text,
      parent: host,
      look: { prefs: this.prefs, dark: this.dark() },
      indent,
      bindings: this.bindings,
      onUpdate: (u) => this.editorChanged(doc, u),
    });
    const path = o.path ?? null;
    Object.assign(doc, {
      id: this.nextId++,
      path,
      untitled: path ? 0 : nextUntitled(this.docs.filter((d) => d.untitled > 0).map((d) => d.untitled)),
      view,
      host,
      encoding: o.encoding ?? 'UTF-8',
      bom: o.bom ?? false,
      eol: o.eol ?? (this.appInfo.platform === 'windows' ? 'crlf' : 'lf'),
      encodingForced: false,
      lang,
      langAuto: true,
      spell: 'off',
      indent,
      saved: view.state.doc,
      savedMeta: '',
      modified: false,
      missing: false,
      stat: o.stat ?? null,
      readonly: o.readonly ?? false,
      banner: o.banner ?? (big ? { kind: 'info', text: 'Fichier volumineux : coloration syntaxique désactivée.' } : null),
    } satisfies Doc);
    doc.savedMeta = saveKey(doc);
    this.docs.push(doc);
    if (lang !== 'plain') this.loadLanguage(doc);
    later.decideSpell(this, doc);
    this.render();
    return doc;
  }

  async loadLanguage(doc: Doc): Promise<void> {
    const lang = doc.lang;
    const support = await loadHighlighting(lang);
    if (this.docs.includes(doc) && doc.lang === lang) setLanguage(doc.view, support);
  }

  /** The user's own choice of language, never overridden by detection afterwards. */
  chooseLanguage(doc: Doc, lang: string): void {
    doc.lang = lang;
    doc.langAuto = false;
    this.loadLanguage(doc);
    later.decideSpell(this, doc);
    this.render();
  }

  newDoc(): Doc {
    const doc = this.createDoc('');
    this.activate(doc);
    return doc;
  }

  activate(doc: Doc): void {
    this.activeId = doc.id;
    for (const d of this.docs) d.host.hidden = d !== doc;
    nextFrame(() => {
      if (!this.docs.includes(doc)) return;
      doc.view.requestMeasure();
      if (!this.dialogs.shown && this.activeId === doc.id) doc.view.focus();
    });
    this.updateTitle();
    later.closeChooser(this);
    this.render();
  }

  private isPristine(doc: Doc | null): doc is Doc {
    return !!doc && !doc.path && !doc.modified && doc.view.state.doc.length === 0;
  }

  /** Removes a document without asking; activates a neighbour or creates an untitled document. */
  private removeDoc(doc: Doc, replace = true): void {
    const index = this.docs.indexOf(doc);
    if (index < 0) return;
    doc.view.destroy();
    doc.host.remove();
    this.docs.splice(index, 1);
    if (this.activeId === doc.id) {
      this.activeId = null;
      if (this.docs.length > 0) this.activate(this.docs[Math.min(index, this.docs.length - 1)]);
    }
    if (this.docs.length === 0 && replace) this.newDoc();
    this.updateTitle();
    this.render();
  }

  /** Shows a freshly opened document, closing a pristine untitled document that was active. */
  private showOpened(doc: Doc, previous: Doc | null): void {
    this.activate(doc);
    if (this.isPristine(previous) && previous !== doc) this.removeDoc(previous, false);
  }

  async openPath(path: string, o: { force?: boolean; recent?: boolean } = {}): Promise<void> {
    const open = this.docs.find((d) => d.path === path);
    if (open) {
      this.activate(open);
      return;
    }
    let opened: Opened;
    try {
      opened = await invoke<Opened>('read_text', { path, encoding: null, force: !!o.force });
    } catch (failure) {
      return this.openFailed(path, normalizeError(failure), o);
    }
    const previous = this.active();
    let banner: Banner | null = null;
    if (opened.lossy)
      banner = {
        kind: 'warn',
        text: `Certains octets ne sont pas valides en ${encodingLabel(opened.encoding, opened.bom)} : ils sont affichés « � » et seraient perdus à l'enregistrement. Essayez Outils → Rouvrir avec l'encodage.`,
      };
    else if (opened.mixed_eol)
      banner = { kind: 'warn', text: `Fins de ligne mélangées : elles seront enregistrées en ${eolShort(opened.eol)}.` };
    else if (opened.readonly)
      banner = {
        kind: 'info',
        text: 'Lecture seule : vous ne pouvez pas modifier ce fichier. Utilisez « Enregistrer sous… » pour en garder une copie.',
      };
    const doc = this.createDoc(opened.text, {
      path,
      encoding: opened.encoding,
      bom: opened.bom,
      eol: opened.eol,
      stat: opened.stat,
      readonly: opened.readonly,
      banner,
    });
    this.showOpened(doc, previous);
    await this.addRecent(path);
  }

  private async openFailed(path: string, error: TextError, o: { force?: boolean; recent?: boolean }): Promise<void> {
    if (error.code === 'large') {
      const answer = await this.dialogs.ask({
        title: 'Fichier volumineux',
        body: `${error.message} Ouvrir quand même ?`,
        buttons: [
          { label: 'Ouvrir quand même', value: 'open', kind: 'primary' },
          { label: 'Annuler', value: 'cancel' },
        ],
      });
      if (answer === 'open') await this.openPath(path, { ...o, force: true });
      return;
    }
    if (error.code === 'notfound' && o.recent) {
      await this.removeRecent(path);
      await this.dialogs.inform('Fichier introuvable', `« ${path} » n'existe plus : il est retiré des fichiers récents.`);
      return;
    }
    if (error.code === 'notfound') {
      const previous = this.active();
      const doc = this.createDoc('', {
        path,
        stat: { exists: false, mtime: 0, size: 0 },
        banner: { kind: 'info', text: "Nouveau fichier : il sera créé à l'enregistrement." },
      });
      this.showOpened(doc, previous);
      return;
    }
    if (error.code === 'binary') {
      await this.dialogs.inform(
        'Ouverture impossible',
        `« ${fileName(path)} » n'est pas un fichier texte (fichier binaire) : UvakText ne peut pas l'ouvrir.`,
      );
      return;
    }
    await this.dialogs.inform('Ouverture impossible', error.message);
  }

  /** Opens paths strictly one after the other, each with its dialogs; a window never stays empty. */
  async openPaths(paths: readonly string[]): Promise<void> {
    for (const path of paths) await this.openPath(path);
    if (this.docs.length === 0) this.newDoc();
  }

  async defaultDirectory(): Promise<string> {
    for (let i = this.docs.length - 1; i >= 0; i--) {
      const path = this.docs[i].path;
      if (path) return directory(path);
    }
    if (this.recent.length > 0) return directory(this.recent[0]);
    const dirs = await shell.dirs().catch(() => null);
    return dirs?.documents || dirs?.home || '';
  }

  async openDialog(): Promise<void> {
    const doc = this.active();
    const dir = doc?.path ? directory(doc.path) : await this.defaultDirectory();
    let paths: string[];
    try {
      paths = await shell.openDialog({ title: 'Ouvrir', ...(dir ? { directory: dir } : {}), multiple: true, filters: textFilters });
    } catch {
      return;
    }
    if (Array.isArray(paths) && paths.length > 0) await this.openPaths(paths);
  }

  // ----- saving

  /** Saves a document, asking for a path when it has none or when asked to; resolves whether it was saved. */
  async save(doc: Doc, as = false): Promise<boolean> {
    let path = doc.path;
    if (!path || as) {
      const proposed = doc.path ?? joinPath(await this.defaultDirectory(), `${displayName(doc)}.${defaultExtension(doc.lang)}`);
      let chosen: string | null;
      try {
        const dir = directory(proposed);
        chosen = await shell.saveDialog({
          title: as ? 'Enregistrer sous' : 'Enregistrer',
          ...(dir ? { directory: dir } : {}),
          name: fileName(proposed),
          filters: [],
        });
      } catch {
        return false;
      }
      if (!chosen) return false;
      path = chosen;
    }
    return this.write(doc, path);
  }

  private async write(doc: Doc, path: string): Promise<boolean> {
    for (;;) {
      const text = doc.view.state.doc;
      let stat: Stat;
      try {
        stat = await invoke<Stat>('write_text', { path, text: text.toString(), encoding: doc.encoding, bom: doc.bom, eol: doc.eol });
      } catch (failure) {
        const error = normalizeError(failure);
        if (error.code === 'unmappable') {
          const answer = await this.dialogs.ask({
            title: 'Encodage',
            body: `${error.message} Enregistrer en UTF-8 (tous les caractères y existent) ?`,
            buttons: [
              { label: 'Enregistrer en UTF-8', value: 'utf8', kind: 'primary' },
              { label: 'Annuler', value: 'cancel' },
            ],
          });
          if (answer !== 'utf8') return false;
          doc.encoding = 'UTF-8';
          doc.bom = false;
          this.trackModified(doc);
          continue;
        }
        const answer = await this.dialogs.ask({
          title: 'Enregistrement impossible',
          body: error.message,
          buttons: [
            { label: 'Enregistrer sous…', value: 'as', kind: 'primary' },
            { label: 'Annuler', value: 'cancel' },
          ],
        });
        return answer === 'as' ? this.save(doc, true) : false;
      }
      if (!this.docs.includes(doc)) return true;
      const moved = path !== doc.path;
      doc.path = path;
      doc.untitled = 0;
      doc.saved = text;
      doc.savedMeta = saveKey(doc);
      doc.modified = computeModified(doc, doc.view.state.doc);
      doc.missing = false;
      doc.stat = stat;
      doc.readonly = false;
      if (doc.banner?.kind !== 'warn') doc.banner = null;
      if (moved && doc.langAuto) {
        const state = doc.view.state;
        const lang = detectLanguage(path, state.doc.line(1).text);
        if (lang !== doc.lang) {
          doc.lang = lang;
          this.loadLanguage(doc);
          later.decideSpell(this, doc);
        }
      }
      await this.addRecent(path);
      this.updateTitle();
      this.showStatus(`Enregistré : ${path}`);
      return true;
    }
  }

  async saveAll(): Promise<void> {
    for (const doc of [...this.docs]) if (isDirty(doc) && !(await this.save(doc))) return;
  }

  // ----- closing

  async confirmClose(doc: Doc): Promise<boolean> {
    if (!isDirty(doc)) return true;
    this.activate(doc);
    const name = displayName(doc);
    const answer = await this.dialogs.ask({
      title: 'Enregistrer les modifications ?',
      body:
        doc.missing && !doc.modified
          ? `« ${name} » a été supprimé ou déplacé sur le disque. L'enregistrer de nouveau avant de fermer ?`
          : `Enregistrer les modifications apportées à « ${name} » avant de fermer ? Sinon, elles seront perdues.`,
      buttons: [
        { label: 'Enregistrer', value: 'save', kind: 'primary' },
        { label: 'Ne pas enregistrer', value: 'discard', kind: 'danger' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (answer === 'save') return this.save(doc);
    return answer === 'discard';
  }

  async closeTab(doc: Doc): Promise<void> {
    if (!(await this.confirmClose(doc))) return;
    this.removeDoc(doc);
  }

  async closeWindow(): Promise<void> {
    if (this.closeRunning || this.closing) return;
    this.closeRunning = true;
    try {
      for (const doc of [...this.docs]) if (this.docs.includes(doc) && !(await this.confirmClose(doc))) return;
      this.closing = true;
      await shell.destroy().catch(() => {});
    } finally {
      this.closeRunning = false;
    }
  }

  /** Every window, this one included, receives a close request and runs its own Close window. */
  async quit(): Promise<void> {
    try {
      await shell.closeAll();
    } catch {
      await this.closeWindow();
    }
  }

  // ----- change tracking, title, status message

  trackModified(doc: Doc): void {
    const modified = computeModified(doc, doc.view.state.doc);
    if (modified !== doc.modified) {
      doc.modified = modified;
      if (doc.id === this.activeId) this.updateTitle();
    }
    this.render();
  }

  private editorChanged(doc: Doc, u: ViewUpdate): void {
    if (!doc.view) return;
    if (u.docChanged) {
      const modified = computeModified(doc, u.state.doc);
      if (modified !== doc.modified) {
        doc.modified = modified;
        if (doc.id === this.activeId) this.updateTitle();
      }
    }
    if (doc.id === this.activeId && (u.docChanged || u.selectionSet || u.focusChanged)) this.render();
  }

  title(): string {
    const doc = this.active();
    if (!doc) return 'UvakText';
    const mark = isDirty(doc) ? '• ' : '';
    const where = doc.path ? ` (${directory(doc.path)})` : '';
    return `${mark}${displayName(doc)}${where} — UvakText`;
  }

  updateTitle(): void {
    shell.setTitle(this.title()).catch(() => {});
  }

  showStatus(text: string): void {
    this.status = text;
    const token = ++this.statusToken;
    setTimeout(() => {
      if (token !== this.statusToken) return;
      this.status = null;
      this.render();
    }, 4000);
    this.render();
  }

  ask(spec: DialogSpec): Promise<string> {
    return this.dialogs.ask(spec);
  }

  /** After a dialog closes, the active editor takes the keyboard focus again. */
  dialogClosed(value: string): void {
    this.dialogs.answer(value);
    nextFrame(() => {
      if (!this.dialogs.shown) this.active()?.view.focus();
    });
  }

  // ----- commands

  dispatch(id: string): void {
    const now = typeof performance !== 'undefined' ? performance.now() : Date.now();
    if (!this.repeat.admit(id, now)) return;
    if (this.dialogs.shown && id !== 'undo' && id !== 'redo' && id !== 'selectAll') return;
    this.menuBar.invalidate(id);
    try {
      const running = runCommand(this, id);
      if (running) running.catch((error) => console.error('commande', id, error)).finally(() => this.render());
    } catch (error) {
      console.error('commande', id, error);
    }
    this.render();
  }

  /** Activates the next (1) or previous (-1) document, wrapping around. */
  cycle(step: number): void {
    if (this.docs.length < 2) return;
    const index = this.docs.findIndex((d) => d.id === this.activeId);
    this.activate(this.docs[(index + step + this.docs.length) % this.docs.length]);
  }

  /** Makes a normalised record current; saving and its other effects belong to the preferences. */
  applyPrefs(prefs: Prefs, save: boolean): void {
    const previous = this.prefs;
    this.prefs = prefs;
    later.prefsApplied(this, previous, save);
    this.applyAppearance();
    this.render();
  }
}
