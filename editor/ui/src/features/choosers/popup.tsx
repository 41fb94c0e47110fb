// The chooser's panel: a filter for long lists, keyboard and mouse choice, closing on an outside press.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { enterChoice, filtered, moveHighlight, type ChooserItem } from './items';
import './popup.css';

export interface PopupProps {
  items: ChooserItem[];
  left: number;
  filterable: boolean;
  /** The button that opened the panel: a press on it is its own toggle, not an outside press. */
  opener: HTMLElement | null;
  choose(item: ChooserItem): void;
  close(): void;
}

// The panel is 290 pixels wide; its left edge stays 300 pixels from the window's right edge.
const RIGHT_ROOM = 300;

export function Popup({ items, left, filterable, opener, choose, close }: PopupProps) {
  const panel = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const [filter, setFilter] = useState('');
  const [highlight, setHighlight] = useState(-1);
  const shown = useMemo(() => filtered(items, filter), [items, filter]);

  // Before the chooser is painted, so that no key pressed just after opening it reaches the editor.
  useLayoutEffect(() => {
    (field.current ?? panel.current)?.focus();
    const first = panel.current?.querySelector('[aria-checked="true"]') ?? panel.current?.querySelector('[role="menuitemradio"]');
    first?.scrollIntoView({ block: 'nearest' });
  }, []);

  // Also before painting: a press that comes while the page is busy right after the chooser opened still
  // finds it listening.
  useLayoutEffect(() => {
    const press = (e: MouseEvent) => {
      const target = e.target as Node;
      if (panel.current?.contains(target) || opener?.contains(target)) return;
      close();
    };
    document.addEventListener('mousedown', press, true);
    return () => document.removeEventListener('mousedown', press, true);
  }, [opener, close]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      setHighlight(moveHighlight(shown, highlight, e.key === 'ArrowDown' ? 1 : -1));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      const item = enterChoice(shown, highlight);
      if (item) choose(item);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  };

  useEffect(() => {
    panel.current?.querySelector('.item.hl')?.scrollIntoView({ block: 'nearest' });
  }, [highlight]);

  const x = Math.max(4, Math.min(left, window.innerWidth - RIGHT_ROOM));
  return (
    <div ref={panel} class="popup" role="menu" tabIndex={-1} style={{ left: `${x}px` }} onKeyDown={onKeyDown}>
      {filterable && (
        <input
          ref={field}
          class="filter"
          placeholder="Filtrer…"
          value={filter}
          onInput={(e) => {
            const text = (e.currentTarget as HTMLInputElement).value;
            setFilter(text);
            setHighlight(moveHighlight(filtered(items, text), -1, 1));
          }}
        />
      )}
      {/* In the tab order, so that a keyboard also reaches the list's scrolling without the pointer. */}
      <div class="list" role="group" tabIndex={0}>
        {shown.length === 0 && <div class="empty">Aucun résultat</div>}
        {shown.map((item, i) =>
          item.header ? (
            <div key={`h${i}`} class="caption">
              {item.label}
            </div>
          ) : (
            <div
              key={item.id}
              class={`item${i === highlight ? ' hl' : ''}`}
              role="menuitemradio"
              aria-checked={!!item.checked}
              onClick={() => choose(item)}
            >
              <span class="check">{item.checked ? '✓' : ''}</span>
              <span class="label">{item.label}</span>
            </div>
          ),
        )}
      </div>
    </div>
  );
}
