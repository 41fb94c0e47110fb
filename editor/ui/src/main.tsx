import { render } from 'preact';
import { allFeatures } from './features';
import { App, testSurface, WindowCore } from './window';
import './tokens.css';

const win = new WindowCore(allFeatures());
const root = document.getElementById('root')!;
render(<App win={win} />, root);

// The webview's own context menu only where text is edited.
document.addEventListener('contextmenu', (e) => {
  const target = e.target as HTMLElement | null;
  if (!target?.closest('.cm-editor, input, textarea')) e.preventDefault();
});
window.addEventListener('pagehide', () => win.teardown());

win.startup();
(window as unknown as { __uvak: unknown }).__uvak = testSurface(win);
