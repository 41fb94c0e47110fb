// The page of window_baseline --large: a plain editor view on the text its native side hands over in
// raw 4 MiB slices, and a Ctrl+S that pushes the text back in slices. Its title says where it stands,
// for the benchmark that watches the window's title: "prêt", "ouvert", "modifié", "enregistré".
import { EditorState } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';

const SLICE = 4 * 1024 * 1024;
const post = (message) => window.webkit.messageHandlers.bench.postMessage(message);

// The page thread's longest pause, seen by a ticker every 4 ms.
let last = performance.now();
let longest = 0;
setInterval(() => {
  const now = performance.now();
  longest = Math.max(longest, now - last);
  last = now;
}, 4);
const restart = () => {
  last = performance.now();
  longest = 0;
};
// The pause still under way when the measure ends counts too.
const longestSoFar = () => Math.max(longest, performance.now() - last);

let view = null;
let typed = false;

async function save() {
  restart();
  const text = view.state.doc.toString();
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + SLICE, text.length);
    const code = text.charCodeAt(end - 1);
    if (end < text.length && code >= 0xd800 && code <= 0xdbff) end--;
    await post({ cmd: 'push', data: text.slice(start, end) });
    start = end;
  }
  await post({ cmd: 'save' });
  await post({ cmd: 'report', text: `longest-save ${longestSoFar().toFixed(1)}` });
  document.title = 'enregistré';
}

window.benchOpen = async () => {
  restart();
  const count = await post({ cmd: 'read' });
  const parts = [];
  for (let index = 0; index < count; index++) parts.push(await post({ cmd: 'pull', index }));
  view = new EditorView({
    state: EditorState.create({
      doc: parts.join(''),
      extensions: [
        keymap.of([{ key: 'Mod-s', run: () => (save(), true) }]),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged || typed) return;
          typed = true;
          document.title = 'modifié';
          post({ cmd: 'report', text: `longest-open ${longestSoFar().toFixed(1)}` });
        }),
      ],
    }),
    parent: document.body,
  });
  view.focus();
  document.title = 'ouvert';
};

addEventListener('load', () => (document.title = 'prêt'));
