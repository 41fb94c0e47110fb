// The window core: documents, activation, the dialog queue, the status text, start-up and the command
// dispatch. It is the only code that changes the window's state; features act through its context.
import { signal } from '@preact/signals';
import type { KeyBinding, ViewUpdate } from '@codemirror/view';
import type { Text } from '@codemirror/state';
import { invoke, listen, shell } from '../bridge';
import { ChangesSince, computeModified, saveKey, sourceOf, type Doc } from '../doc';
import { loadHighlighting } from '../lang';
import { deriveKeys, MenuBar, menuSpec, type SpecFlags } from '../menu';
import { defaultPrefs, normalizePrefs, type Prefs } from '../prefs';
import { PageClock } from './clock';
import { windowCommands, type CommandTable } from './commands';
import { DialogQueue, type DialogSpec } from './dialogs';
import { newRecord, windowTitle, type CreateOptions, type Mutable } from './documents';
import { createEditor, editingCore, setIndent, setLanguage } from './editor';
import type { AppInfo, DocChange, Feature, WindowContext, Work } from './feature';
import { fetchLater } from './later';
import { WorkList } from './work';

const nextFrame = (fn: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => fn()) : setTimeout(fn, 0);

/** After the next two frames, once the window is idle (at the latest after a second). */
const whenIdle = (fn: () => void) =>
  nextFrame(() =>
    nextFrame(() =>
      typeof requestIdleCallback === 'function' ? requestIdleCallback(() => fn(), { timeout: 1000 }) : setTimeout(fn, 50),
    ),
  );

export class WindowCore implements WindowContext {
  readonly docs: Mutable<Doc>[] = [];
  activeId: number | null = null;
  prefs: Prefs = { ...defaultPrefs };
  appInfo: AppInfo = { version: '', writer: false, platform: '' };
  status: string | null = null;
  menuInstalled = false;
  readonly dialogs = new DialogQueue(() => this.render());
  /** Bumped on every change the view shows. */
  readonly version = signal(0);
  editorsEl: HTMLElement | null = null;

  private prefsLoaded = false;
  private readonly menuBar = new MenuBar();
  private recentMenu: readonly string[] = [];
  private readonly commands: CommandTable;
  private readonly bindings: KeyBinding[];
  private nextId = 1;
  private statusToken = 0;
  private torn = false;
  private disposers: (() => void)[] = [];
  private readonly works = new WorkList(
    () => this.render(),
    () => this.dialogs.shown,
  );

  /** What the commands' repeat window is measured with. */
  readonly clock = new PageClock();

  constructor(readonly features: readonly Feature[]) {
    this.commands = windowCommands(features, this.clock.now);
    this.bindings = deriveKeys().map(({ key, command }) => ({
      key,
      preventDefault: true,
      run: () => {
        this.dispatch(command);
        return true;
      },
    }));
  }

  private each(hook: (f: Feature) => void): void {
    for (const f of this.features) {
      try {
        hook(f);
      } catch (error) {
        console.error(f.name, error);
      }
    }
  }

  /** Runs a feature's hook that may be asynchronous; its failure stays with the feature. */
  private async settle(f: Feature, hook: () => void | Promise<void>): Promise<void> {
    try {
      await hook();
    } catch (error) {
      console.error(f.name, error);
    }
  }

  render(): void {
    this.version.value++;
  }

  active(): Doc | null {
    return this.docs.find((d) => d.id === this.activeId) ?? null;
  }

  modal(): boolean {
    return this.dialogs.shown;
  }

  // ----- start-up and tear-down

  async startup(): Promise<void> {
    // The first frame is drawn without the editing core; it is wanted as soon as anything is typed.
    editingCore.load().catch((error) => console.error('édition', error));
    try {
      const [info, prefs] = await Promise.all([
        invoke<AppInfo>('app_info').catch((e) => {
          console.error('démarrage', e);
          return null;
        }),
        invoke('prefs_load').catch(() => ({})),
      ]);
      if (this.torn) return;
      this.prefs = normalizePrefs(prefs);
      this.prefsLoaded = true;
      if (info) this.appInfo = info;
      await Promise.all(this.features.map((f) => this.settle(f, () => f.onStart?.(this))));
      await this.installMenus();
      this.listen('shell.menu', (id) => typeof id === 'string' && this.dispatch(id));
      this.listen('prefs', (payload) => this.setPrefs(normalizePrefs(payload)));
      this.listen('shell.focus', (focused) => {
        if (!focused) return;
        this.each((f) => f.onFocus?.(this));
        this.menuBar.activate();
      });
      for (const f of this.features) await this.settle(f, () => f.onReady?.(this));
      if (this.docs.length === 0) this.activate(this.createDoc(''));
      // The parts that the first frame did not need come now, so that they are there when used.
      if (!this.torn) whenIdle(fetchLater);
    } catch (error) {
      console.error('démarrage', error);
    }
  }

  teardown(): void {
    this.torn = true;
    for (const dispose of this.disposers.splice(0)) dispose();
  }

  listen(event: string, handler: (payload: any) => void): void {
    this.disposers.push(listen(event, handler));
  }

  every(ms: number, fn: () => void): void {
    const timer = setInterval(fn, ms);
    this.disposers.push(() => clearInterval(timer));
  }

  onTeardown(fn: () => void): void {
    this.disposers.push(fn);
  }

  discarded(doc: Doc): void {
    this.each((f) => f.onDiscarded?.(this, doc));
  }

  closing(): void {
    this.each((f) => f.onClosing?.(this));
  }

  // ----- menus and preferences

  async installMenus(): Promise<void> {
    const mac = typeof navigator !== 'undefined' && navigator.platform.toLowerCase().includes('mac');
    const flags: SpecFlags = { writer: this.appInfo.writer, uvakcorrect: false, mac };
    for (const f of this.features) Object.assign(flags, f.menuFlags?.(this));
    try {
      await this.menuBar.install(menuSpec(flags));
      this.menuInstalled = true;
    } catch (error) {
      console.error('menus', error);
    }
    this.menuBar.setRecent(this.recentMenu);
    this.render();
  }

  setRecentMenu(paths: readonly string[]): void {
    this.recentMenu = paths;
    this.menuBar.setRecent(paths);
    this.render();
  }

  /** After every render: bring the native check marks in line with the page. */
  afterRender(): void {
    if (!this.menuInstalled || !this.prefsLoaded) return;
    const states = new Map<string, boolean>();
    this.each((f) => {
      for (const [id, on] of f.checkMarks?.(this) ?? []) states.set(id, on);
    });
    this.menuBar.setChecked(states);
  }

  setPrefs(prefs: Prefs, save = false): void {
    const previous = this.prefs;
    this.prefs = prefs;
    this.each((f) => f.onPrefs?.(this, previous, save));
    this.render();
  }

  // ----- documents

  createDoc(text: string | Text, options: CreateOptions = {}): Doc {
    const host = document.createElement('div');
    host.className = 'editor-host';
    host.hidden = true;
    this.editorsEl!.append(host);
    const record = newRecord(text, options, {
      prefs: this.prefs,
      platform: this.appInfo.platform,
      docs: this.docs,
      id: this.nextId++,
    });
    const doc = record as Mutable<Doc>;
    doc.host = host;
    doc.view = createEditor({
      text,
      wide: options.wide,
      parent: host,
      indent: record.indent,
      bindings: this.bindings,
      extensions: this.features.map((f) => f.editorExtension?.(this, doc) ?? []),
      onUpdate: (u) => this.editorChanged(doc, u),
    });
    doc.saved = doc.view.state.doc;
    doc.changes = new ChangesSince(doc.saved);
    doc.source = sourceOf(record.path, options.digest, doc.saved);
    if (doc.source) doc.changes.mark(doc.source.text);
    this.docs.push(doc);
    if (doc.lang !== 'plain') this.loadLanguage(doc);
    this.each((f) => f.onDocCreated?.(this, doc));
    this.render();
    return doc;
  }

  private async loadLanguage(doc: Doc): Promise<void> {
    const lang = doc.lang;
    // The language lands with the highlighting and folding that show it.
    const [support] = await Promise.all([loadHighlighting(lang), editingCore.load().catch(() => null)]);
    if (this.docs.includes(doc) && doc.lang === lang) setLanguage(doc.view, support);
  }

  setLanguage(doc: Doc, lang: string, auto: boolean): void {
    const d = doc as Mutable<Doc>;
    const changed = d.lang !== lang;
    d.lang = lang;
    d.langAuto = auto;
    if (changed || !auto) {
      this.loadLanguage(d);
      this.each((f) => f.onLanguage?.(this, d));
    }
    this.render();
  }

  setIndent(doc: Doc, indent: Doc['indent']): void {
    (doc as Mutable<Doc>).indent = indent;
    setIndent(doc.view, indent);
    this.render();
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
    this.each((f) => f.onActivated?.(this, doc));
    this.render();
  }

  removeDoc(doc: Doc, replace = true): void {
    const index = this.docs.indexOf(doc);
    if (index < 0) return;
    doc.view.destroy();
    doc.host.remove();
    this.docs.splice(index, 1);
    if (this.activeId === doc.id) {
      this.activeId = null;
      if (this.docs.length > 0) this.activate(this.docs[Math.min(index, this.docs.length - 1)]);
    }
    if (this.docs.length === 0 && replace) this.activate(this.createDoc(''));
    this.updateTitle();
    this.render();
  }

  update(doc: Doc, change: DocChange): void {
    Object.assign(doc as Mutable<Doc>, change);
    if ('source' in change) doc.changes.only(change.source?.text ?? null);
    this.trackModified(doc);
    if (doc.id === this.activeId) this.updateTitle();
  }

  markSaved(doc: Doc, text: Text, how: 'saved' | 'reloaded'): void {
    const d = doc as Mutable<Doc>;
    d.saved = text;
    d.savedMeta = saveKey(d);
    this.trackModified(d);
    if (how === 'saved') this.each((f) => f.onSaved?.(this, d));
  }

  followChanges(doc: Doc, text: Text): void {
    doc.changes.mark(text);
  }

  private trackModified(doc: Doc): void {
    const modified = computeModified(doc, doc.view.state.doc);
    if (modified !== doc.modified) {
      (doc as Mutable<Doc>).modified = modified;
      if (doc.id === this.activeId) this.updateTitle();
    }
    this.render();
  }

  private editorChanged(doc: Mutable<Doc>, u: ViewUpdate): void {
    if (!doc.view) return;
    if (u.docChanged) {
      doc.changes.add(u.startState.doc, u.changes, u.state.doc);
      const modified = computeModified(doc, u.state.doc);
      if (modified !== doc.modified) {
        doc.modified = modified;
        if (doc.id === this.activeId) this.updateTitle();
      }
    }
    if (doc.id === this.activeId && (u.docChanged || u.selectionSet || u.focusChanged)) this.render();
  }

  // ----- long work

  beginWork(cancel?: () => void): Work {
    return this.works.begin(cancel);
  }

  cancelWork(): boolean {
    return this.works.cancel();
  }

  /** The long work the status bar shows, the latest first; null when there is none to show yet. */
  shownWork(): { text: string; cancellable: boolean } | null {
    return this.works.shown();
  }

  // ----- title, status message, dialogs

  private updateTitle(): void {
    shell.setTitle(windowTitle(this.active())).catch(() => {});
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

  inform(title: string, body: DialogSpec['body']): Promise<string> {
    return this.dialogs.inform(title, body);
  }

  /** After a dialog closes, the active editor takes the keyboard focus again. */
  dialogClosed(value: string): void {
    this.dialogs.answer(value);
    nextFrame(() => {
      if (!this.dialogs.shown) this.active()?.view.focus();
    });
  }

  // ----- commands

  /** A command from a key or a menu. */
  dispatch(id: string): void {
    this.run(id);
  }

  /** A command from a button of the page. */
  press(id: string): void {
    this.run(id, true);
  }

  /** Dispatches a command; resolves once it has finished. */
  run(id: string, pressed = false): Promise<unknown> {
    let running: Promise<unknown> = Promise.resolve();
    const outcome = this.commands.dispatch(this, id, (p) => (running = p.finally(() => this.render())), pressed);
    if (outcome === 'ran' || outcome === 'unknown') this.menuBar.invalidate(id);
    this.render();
    return running;
  }
}
