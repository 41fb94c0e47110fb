// Test server for the page in a browser: serves editor/ui/dist on 127.0.0.1 and plays the window shell's
// side of the bridge. Router commands go to a real uvaktext-headless; "shell." operations are answered
// here (dialogs from queues the test fills, menus, titles and checks recorded). Events reach the page
// over a server-sent-events stream.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const SLICE = 4 * 1024 * 1024;
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};
// The same policy the shell serves the page with.
const policy = "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; connect-src 'self'";

function slices(text) {
  const out = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(start + SLICE, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += end - 1 > start ? -1 : 1;
    out.push(text.slice(start, end));
    start = end;
  }
  return out;
}

// The same for a text held as UTF-8 bytes: slices end between characters.
function byteSlices(bytes) {
  const out = [];
  let start = 0;
  while (start < bytes.length) {
    let end = Math.min(start + SLICE, bytes.length);
    while (end < bytes.length && (bytes[end] & 0xc0) === 0x80) end--;
    out.push(bytes.subarray(start, end));
    start = end;
  }
  return out;
}

const TEXT_MEMBER = Buffer.from('"text":"');
const SIMPLE_ESCAPES = { 0x22: 0x22, 0x5c: 0x5c, 0x2f: 0x2f, 0x62: 8, 0x66: 12, 0x6e: 10, 0x72: 13, 0x74: 9 };

/** Decodes the JSON string body bytes[start, end) over itself; answers where the UTF-8 text ends. */
function unescapeInPlace(bytes, start, end) {
  let read = start;
  let write = start;
  const hex = (at) => parseInt(bytes.toString('latin1', at, at + 4), 16);
  while (read < end) {
    let stop = bytes.indexOf(0x5c, read);
    if (stop === -1 || stop > end) stop = end;
    if (write !== read) bytes.copyWithin(write, read, stop);
    write += stop - read;
    read = stop;
    if (read >= end) break;
    const letter = bytes[read + 1];
    if (letter !== 0x75) {
      bytes[write++] = SIMPLE_ESCAPES[letter];
      read += 2;
      continue;
    }
    let code = hex(read + 2);
    read += 6;
    if (code >= 0xd800 && code <= 0xdbff && bytes[read] === 0x5c && bytes[read + 1] === 0x75) {
      const low = hex(read + 2);
      if (low >= 0xdc00 && low <= 0xdfff) {
        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        read += 6;
      }
    }
    write += bytes.write(String.fromCodePoint(code), write, 'utf8');
  }
  return write;
}

/**
 * A reply line carrying a whole document, taken apart without making a string of the document: the
 * record's "text" member (the backend writes it first) is decoded in place as UTF-8 bytes, and only the
 * rest is parsed. Null when the line is not such a reply.
 */
function takeTextReply(line) {
  const at = line.subarray(0, 4096).indexOf(TEXT_MEMBER);
  if (at === -1) return null;
  const start = at + TEXT_MEMBER.length;
  let end = start;
  for (;;) {
    end = line.indexOf(0x22, end);
    if (end === -1) return null;
    let backslash = end - 1;
    while (line[backslash] === 0x5c) backslash--;
    if ((end - 1 - backslash) % 2 === 0) break;
    end++;
  }
  const rest = Buffer.concat([line.subarray(0, start - 1), Buffer.from('null'), line.subarray(end + 1)]);
  const message = JSON.parse(rest.toString('utf8'));
  if (!message.ok || typeof message.ok !== 'object' || message.ok.text !== null) return null;
  message.ok.text = line.subarray(start, unescapeInPlace(line, start, end));
  return message;
}

/**
 * Starts a server. options: dist (folder of the built page), headless (program), env (its environment),
 * dirs ({documents, home}). Resolves { url, shell, emit, close, headlessCall }.
 */
export async function startServer({ dist, headless, env, dirs }) {
  const child = spawn(headless, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const pending = new Map();
  let nextId = 1;
  const clients = new Set();
  const backlog = [];

  const shell = {
    titles: [],
    menu: null,
    checked: new Map(),
    checkCalls: [],
    submenus: new Map(),
    themes: [],
    destroyed: 0,
    closeAll: 0,
    openAnswers: [],
    saveAnswers: [],
    openRequests: [],
    saveRequests: [],
    calls: [],
    get title() {
      return this.titles[this.titles.length - 1];
    },
  };

  function emit(name, payload) {
    const data = `data: ${JSON.stringify({ name, payload: JSON.stringify(payload ?? null) })}\n\n`;
    if (clients.size === 0) backlog.push(data);
    for (const res of clients) res.write(data);
  }

  // Lines are cut from the raw bytes: a reply line can hold a whole document, which readline builds up
  // far more slowly than one concatenation of its blocks.
  let blocks = [];
  child.stdout.on('data', (data) => {
    let start = 0;
    for (let end = data.indexOf(10); end !== -1; end = data.indexOf(10, start)) {
      blocks.push(data.subarray(start, end));
      const line = blocks.length === 1 ? blocks[0] : Buffer.concat(blocks);
      blocks = [];
      start = end + 1;
      received(line);
    }
    if (start < data.length) blocks.push(data.subarray(start));
  });

  function received(line) {
    if (!line.length) return;
    const message = (line.length > SLICE && takeTextReply(line)) || JSON.parse(line.toString('utf8'));
    if ('event' in message) {
      if (message.window === 'main') emit(message.event, message.payload);
      return;
    }
    const resolve = pending.get(message.id);
    pending.delete(message.id);
    resolve?.(message);
  }

  function headlessCall(cmd, args = {}) {
    const id = nextId++;
    return new Promise((resolve) => {
      pending.set(id, resolve);
      child.stdin.write(`${JSON.stringify({ id, cmd, args, window: 'main' })}\n`);
    });
  }

  function shellOperation(cmd, args) {
    switch (cmd) {
      case 'shell.set_title':
        shell.titles.push(args.title);
        return { ok: null };
      case 'shell.destroy':
        shell.destroyed++;
        return { ok: null };
      case 'shell.close_all':
        shell.closeAll++;
        setTimeout(() => emit('shell.close_requested', null), 0);
        return { ok: null };
      case 'shell.set_theme':
        shell.themes.push(args.theme);
        return { ok: null };
      case 'shell.open_dialog':
        shell.openRequests.push(args);
        return { ok: shell.openAnswers.shift() ?? [] };
      case 'shell.save_dialog':
        shell.saveRequests.push(args);
        return { ok: shell.saveAnswers.length ? shell.saveAnswers.shift() : null };
      case 'shell.dirs':
        return { ok: dirs };
      case 'shell.set_menu':
        shell.menu = args.menu;
        shell.checked.clear();
        return { ok: null };
      case 'shell.set_checked':
        shell.checked.set(args.id, args.checked);
        shell.checkCalls.push([args.id, args.checked]);
        return { ok: null };
      case 'shell.set_enabled':
        return { ok: null };
      case 'shell.set_submenu':
        shell.submenus.set(args.id, args.items);
        return { ok: null };
      case 'shell.windows':
        return { ok: ['main'] };
      case 'shell.label':
        return { ok: 'main' };
      default:
        return { err: `unknown shell operation ${cmd}` };
    }
  }

  // Texts above SLICE travel as the shell carries them: raw slices under a handle, pulled once each,
  // and slices pushed after the call that names them. A page that loads again starts empty.
  const kept = new Map();
  const finished = new Set();
  const pushed = new Map();
  let nextHandle = 1;

  function keep(parts) {
    const handle = nextHandle++;
    kept.set(handle, { parts, taken: parts.map(() => false), left: parts.length });
    return { handle, count: parts.length };
  }

  function pull(handle, index) {
    const entry = kept.get(handle);
    if (!entry)
      throw finished.has(handle)
        ? `the text under the handle ${handle} was already taken`
        : `no text under the handle ${handle} for this window`;
    if (!(index >= 0 && index < entry.parts.length)) throw `no slice ${index} under the handle ${handle}`;
    if (entry.taken[index]) throw `the slice ${index} under the handle ${handle} was already taken`;
    entry.taken[index] = true;
    if (--entry.left === 0) {
      kept.delete(handle);
      finished.add(handle);
    }
    return entry.parts[index];
  }

  // The test server's command takes a streamed text once all of it came: slices are held until then.
  function stream({ stream: id, count } = {}) {
    if (typeof id !== 'string' || !Number.isInteger(count))
      throw 'malformed message: expected "text": {"stream": ID, "count": N}';
    let whole;
    const entry = { parts: [], count, cut: null, done: new Promise((resolve, reject) => (whole = { resolve, reject })) };
    entry.whole = whole;
    if (count === 0) whole.resolve('');
    pushed.set(id, entry);
    return entry.done;
  }

  function push(id, index, data) {
    const entry = pushed.get(id);
    if (!entry) throw `no text streamed under ${id}`;
    if (index !== entry.parts.length || index >= entry.count) {
      cut(id, `slice ${index} pushed out of order`);
      throw `slice ${index} pushed out of order`;
    }
    entry.parts.push(data);
    if (entry.parts.length === entry.count) {
      pushed.delete(id);
      entry.whole.resolve(entry.parts.join(''));
    }
  }

  function cut(id, why = 'the page stopped sending this text') {
    const entry = pushed.get(id);
    pushed.delete(id);
    entry?.whole.reject(why);
  }

  async function bridge(body) {
    const message = JSON.parse(body);
    const { cmd } = message;
    let args = message.args ?? {};
    if (message.text !== undefined) {
      try {
        args = { ...args, text: await stream(message.text) };
      } catch (refusal) {
        return JSON.stringify({ err: refusal });
      }
    }
    shell.calls.push(cmd);
    let reply;
    if (cmd.startsWith('shell.')) reply = shellOperation(cmd, args);
    else {
      const answer = await headlessCall(cmd, args);
      reply = 'ok' in answer ? { ok: answer.ok } : { err: answer.err };
    }
    const record = reply.ok;
    if (record && typeof record === 'object' && Buffer.isBuffer(record.text)) {
      if (record.text.length <= SLICE) record.text = record.text.toString('utf8');
      else {
        const { handle, count } = keep(byteSlices(record.text));
        record.text = handle;
        return JSON.stringify({ ...reply, pull: { handle, count } });
      }
    }
    if (record && typeof record === 'object' && typeof record.text === 'string' && record.text.length > SLICE) {
      const { handle, count } = keep(slices(record.text));
      record.text = handle;
      return JSON.stringify({ ...reply, pull: { handle, count } });
    }
    const text = JSON.stringify(reply);
    if (text.length <= SLICE) return text;
    return JSON.stringify({ pull: keep(slices(text)) });
  }

  const server = createServer(async (req, res) => {
    try {
      if (req.method === 'POST' && req.url.startsWith('/bridge')) {
        const chunks = [];
        for await (const c of req) chunks.push(c);
        const body = Buffer.concat(chunks).toString('utf8');
        const url = new URL(req.url, 'http://localhost');
        const query = url.searchParams;
        let reply;
        try {
          if (url.pathname === '/bridge/pull') reply = pull(Number(query.get('handle')), Number(query.get('index')));
          else if (url.pathname === '/bridge/push') reply = (push(query.get('id'), Number(query.get('index')), body), '');
          else if (url.pathname === '/bridge/cut') reply = (cut(query.get('id')), '');
          else if (url.pathname === '/bridge/release') {
            const handle = Number(query.get('handle'));
            if (kept.delete(handle)) finished.add(handle);
            reply = '';
          } else reply = await bridge(body);
        } catch (refusal) {
          res.writeHead(409, { 'Content-Type': 'text/plain; charset=utf-8' });
          res.end(String(refusal));
          return;
        }
        res.writeHead(200, {
          'Content-Type': url.pathname === '/bridge' ? 'application/json; charset=utf-8' : 'text/plain; charset=utf-8',
        });
        res.end(reply);
        return;
      }
      if (req.url === '/events') {
        res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store', Connection: 'keep-alive' });
        res.write(': ready\n\n');
        // A page that connects is a page that (re)loaded: what its previous self left is dropped.
        kept.clear();
        for (const id of [...pushed.keys()]) cut(id, 'the page that sent this text is gone');
        clients.add(res);
        for (const data of backlog.splice(0)) res.write(data);
        req.on('close', () => clients.delete(res));
        return;
      }
      const url = new URL(req.url, 'http://localhost');
      let file = path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, '');
      if (file === '' || file === '.') file = 'index.html';
      const full = path.join(dist, file);
      if (!full.startsWith(dist + path.sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      const data = await readFile(full);
      res.writeHead(200, {
        'Content-Type': types[path.extname(full)] ?? 'application/octet-stream',
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': policy,
      });
      res.end(data);
    } catch (error) {
      res.writeHead(error.code === 'ENOENT' ? 404 : 500);
      res.end(String(error.message));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;

  async function close() {
    for (const res of clients) res.end();
    server.closeAllConnections?.();
    await new Promise((resolve) => server.close(resolve));
    child.stdin.end();
    // The backend ends once its input does; one that does not is stopped rather than waited for forever,
    // and says so.
    const exited = new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
    const late = setTimeout(() => {
      console.error('# uvaktext-headless did not end with its input: stopped');
      child.kill('SIGKILL');
    }, 15000);
    await exited;
    clearTimeout(late);
  }

  return { url, shell, emit, close, headlessCall };
}
