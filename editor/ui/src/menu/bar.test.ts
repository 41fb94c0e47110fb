import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MenuBar } from './bar';
import { menuSpec } from './spec';

describe('check-mark synchronisation', () => {
  let sent: [string, unknown][] = [];
  beforeEach(() => {
    sent = [];
    vi.stubGlobal('fetch', async (_url: string, init: { body: string }) => {
      const { cmd, args } = JSON.parse(init.body);
      sent.push([cmd, args]);
      return { text: async () => '{"ok":null}' };
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('sends only the states that differ from the last ones sent', async () => {
    const bar = new MenuBar();
    await bar.install(menuSpec({ writer: false, uvakcorrect: false }));
    expect(sent.map(([c]) => c)).toEqual(['shell.set_menu']);
    sent = [];
    bar.setChecked(
      new Map([
        ['wrap', true],
        ['lineNumbers', false],
        ['notAnItem', true],
        ['spelling', true],
      ]),
    );
    await flush();
    // unchecked items start unchecked, unknown and absent items are never sent
    expect(sent).toEqual([['shell.set_checked', { id: 'wrap', checked: true }]]);
    sent = [];
    bar.setChecked(
      new Map([
        ['wrap', true],
        ['lineNumbers', false],
      ]),
    );
    await flush();
    expect(sent).toEqual([]);
    // a clicked native item toggled itself: the true state is sent again
    bar.invalidate('wrap');
    bar.setChecked(new Map([['wrap', true]]));
    await flush();
    expect(sent).toEqual([['shell.set_checked', { id: 'wrap', checked: true }]]);
  });

  it('fills the recent-files submenu only when the menus hold one', async () => {
    const bar = new MenuBar();
    bar.setRecent(['/a']);
    await flush();
    expect(sent).toEqual([]);
    await bar.install(menuSpec({ writer: false, uvakcorrect: false }));
    bar.setRecent([]);
    await flush();
    expect(sent[1]).toEqual([
      'shell.set_submenu',
      { id: 'recent', items: [{ type: 'command', id: 'recent.none', label: '(aucun)', enabled: false }] },
    ]);
  });
});
