// The window's rendering: tab bar, banner line, editors area, status bar and the modal dialog. Views
// change nothing themselves: they dispatch commands.
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { displayName, isDirty, type Doc } from '../doc';
import type { WindowCore as Win } from './core';
import { cancelValue, type DialogSpec } from './dialogs';
import { position, selectionSummary } from './status';
import './page.css';
import './tabs.css';
import './banner.css';
import './statusbar.css';
import './modal.css';

/** Scrolls the tab bar so that a tab shows whole, clear of the "+" button that sticks to its right edge. */
function reveal(tab: HTMLElement): void {
  const bar = tab.closest<HTMLElement>('.tabbar');
  if (!bar || bar.scrollWidth <= bar.clientWidth) return;
  const reserve = bar.querySelector<HTMLElement>('.newtab')?.offsetWidth ?? 0;
  const left = tab.offsetLeft - 4;
  const right = tab.offsetLeft + tab.offsetWidth + reserve + 4;
  if (left < bar.scrollLeft) bar.scrollLeft = left;
  else if (right > bar.scrollLeft + bar.clientWidth) bar.scrollLeft = right - bar.clientWidth;
}

function Tab({ win, doc, active }: { win: Win; doc: Doc; active: boolean }) {
  const name = displayName(doc);
  const dirty = isDirty(doc);
  const el = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (active && el.current) reveal(el.current);
  }, [active]);
  return (
    <div
      ref={el}
      class={`tab${active ? ' active' : ''}${dirty ? ' dirty' : ''}`}
      role="tab"
      aria-selected={active}
      title={doc.path ?? name}
      onMouseDown={(e) => {
        if (e.button === 1) e.preventDefault();
      }}
      onClick={() => win.press(`tab.${doc.id}`)}
      onAuxClick={(e) => {
        if (e.button === 1) win.press(`close.${doc.id}`);
      }}
    >
      <span class="name">{name}</span>
      {/* A pointer's shortcut beside the tab's name; from the keyboard Ctrl+W closes the active tab. */}
      <span
        class="close"
        aria-hidden="true"
        title="Fermer (Ctrl+W)"
        onClick={(e) => {
          e.stopPropagation();
          win.press(`close.${doc.id}`);
        }}
      >
        <span class="dot">●</span>
        <span class="x">×</span>
      </span>
    </div>
  );
}

function BannerLine({ win, doc }: { win: Win; doc: Doc }) {
  const banner = doc.banner!;
  return (
    <div class={`banner ${banner.kind}`} role="status">
      <span class="text">{banner.text}</span>
      {banner.buttons ? (
        banner.buttons.map((b) => (
          <button key={b.command} onClick={() => win.press(b.command)}>
            {b.label}
          </button>
        ))
      ) : (
        <button class="hide" aria-label="Masquer" onClick={() => win.press('banner.hide')}>
          ×
        </button>
      )}
    </div>
  );
}

function StatusBar({ win }: { win: Win }) {
  const doc = win.active();
  const state = doc?.view.state ?? null;
  const selection = selectionSummary(state);
  const work = win.shownWork();
  return (
    <div class="statusbar">
      <span class="pos">{position(state, doc?.indent.width ?? 4)}</span>
      {selection && <span>{selection}</span>}
      {work ? (
        <span class="spacer work" role="status">
          {work.text}
          {work.cancellable && (
            <button class="cancel" title="Annuler (Échap)" onClick={() => win.press('work.cancel')}>
              Annuler
            </button>
          )}
        </span>
      ) : (
        <span class="spacer">{win.status ?? ''}</span>
      )}
      {doc?.readonly && <span class="ro">Lecture seule</span>}
      {win.features
        .flatMap((f) => f.statusItems ?? [])
        .map((Item, i) => (
          <Item key={i} ctx={win} />
        ))}
      {doc && (
        <span class={`state${isDirty(doc) ? ' modified' : ''}`}>
          {isDirty(doc) ? 'Modifié' : doc.path ? 'Enregistré' : 'Nouveau'}
        </span>
      )}
    </div>
  );
}

const focusable = 'input, select, textarea, button, a[href]';

function Modal({ spec, answer }: { spec: DialogSpec; answer: (value: string) => void }) {
  const box = useRef<HTMLDivElement>(null);
  // Before the dialog is painted: no key may reach the element that had the focus before it.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const first =
      el.querySelector<HTMLElement>('input, select, textarea') ??
      el.querySelector<HTMLElement>('button.primary') ??
      el.querySelector<HTMLElement>('.buttons button');
    first?.focus();
  }, [spec]);
  const primary = spec.buttons.find((b) => b.kind === 'primary');
  const onKeyDown = (e: KeyboardEvent) => {
    const target = e.target as HTMLElement;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      answer(cancelValue(spec));
    } else if (e.key === 'Enter') {
      if (target instanceof HTMLTextAreaElement || target instanceof HTMLButtonElement || !primary) return;
      e.preventDefault();
      answer(primary.value);
    } else if (e.key === 'Tab') {
      const items = [...box.current!.querySelectorAll<HTMLElement>(focusable)].filter((i) => !(i as HTMLButtonElement).disabled);
      if (items.length === 0) return;
      const index = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (index <= 0 ? items.length - 1 : index - 1) : index === items.length - 1 ? 0 : index + 1;
      e.preventDefault();
      items[next].focus();
    }
  };
  return (
    <div
      class="modal-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) answer(cancelValue(spec));
      }}
    >
      <div
        ref={box}
        class={`modal${spec.wide ? ' wide' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby="modal-title"
        onKeyDown={onKeyDown}
      >
        <h2 id="modal-title">{spec.title}</h2>
        <div class="body">{spec.body}</div>
        <div class="buttons">
          {spec.buttons.map((b) => (
            <button key={b.value} class={b.kind ?? ''} onClick={() => answer(b.value)}>
              {b.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

export function App({ win }: { win: Win }) {
  win.version.value;
  useEffect(() => win.afterRender());
  const doc = win.active();
  const dialog = win.dialogs.current;
  return (
    <>
      <div
        class="tabbar"
        onDblClick={(e) => {
          if (e.target === e.currentTarget) win.press('new');
        }}
      >
        <div class="tabs" role="tablist">
          {win.docs.map((d) => (
            <Tab key={d.id} win={win} doc={d} active={d === doc} />
          ))}
        </div>
        <button class="newtab" title="Nouveau (Ctrl+N)" aria-label="Nouveau document" onClick={() => win.press('new')}>
          +
        </button>
      </div>
      {doc?.banner && <BannerLine win={win} doc={doc} />}
      <div
        class="editors"
        ref={(el) => {
          // Editors are created into this element as soon as it exists, outside of rendering.
          if (el) win.editorsEl = el;
        }}
        onWheel={(e) => {
          if (!e.ctrlKey) return;
          e.preventDefault();
          win.dispatch(e.deltaY < 0 ? 'zoomIn' : 'zoomOut');
        }}
      />
      <StatusBar win={win} />
      {dialog && <Modal spec={dialog} answer={(v) => win.dialogClosed(v)} />}
    </>
  );
}
