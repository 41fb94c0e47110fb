// A parent of uvak-engine: starts it, loads a document and saves the top left of its first page as a
// PNG image. Node 20 or later, nothing else.
//   UVAK_ENGINE_PROGRAM_DIR=/usr/lib/libreoffice/program UVAK_ENGINE_PROFILE=/tmp/profile \
//   UVAK_LOK_ANY_LAYOUT=1 node engine_tile.mjs /usr/libexec/uvak/uvak-engine report.odt tile.png
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const [program, document, output] = process.argv.slice(2);
const engine = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });

// A frame: JSON length and binary length (32-bit little-endian each), the JSON, the binary payload.
function send(request) {
  const json = Buffer.from(JSON.stringify(request));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(json.length, 0);
  engine.stdin.write(Buffer.concat([header, json]));
}

async function* frames() {
  let pending = Buffer.alloc(0);
  for await (const chunk of engine.stdout) {
    pending = Buffer.concat([pending, chunk]);
    for (;;) {
      if (pending.length < 8) break;
      const end = 8 + pending.readUInt32LE(0) + pending.readUInt32LE(4);
      if (pending.length < end) break;
      const json = pending.readUInt32LE(0);
      yield { message: JSON.parse(pending.subarray(8, 8 + json)), payload: pending.subarray(8 + json, end) };
      pending = pending.subarray(end);
    }
  }
}
const incoming = frames();

// The next frame that `wanted` accepts; events in between ("callback" and others) are skipped here.
async function until(wanted) {
  for (;;) {
    const { value, done } = await incoming.next();
    if (done) throw new Error('uvak-engine a terminé');
    if (value.message.event === 'fatal') throw new Error(value.message.error);
    if (wanted(value.message)) return value;
  }
}
async function request(id, fields) {
  send({ id, ...fields });
  const reply = await until((message) => message.id === id);
  if (!reply.message.ok) throw new Error(`${fields.cmd} : ${reply.message.error}`);
  return reply;
}

// PNG: signature, IHDR (8-bit RGBA), IDAT (each row after a 0 filter byte), IEND.
function png(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    let crc = 0xffffffff;
    for (const byte of body) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    const framed = Buffer.alloc(body.length + 8);
    framed.writeUInt32BE(data.length, 0);
    body.copy(framed, 4);
    framed.writeUInt32BE((crc ^ 0xffffffff) >>> 0, body.length + 4);
    return framed;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

const ready = await until((message) => message.event === 'ready');
console.log('prêt :', ready.message.libreoffice);
const loaded = await request(1, { cmd: 'load', path: document });
console.log('chargé :', loaded.message.type, `${loaded.message.parts} partie(s)`);
// 512 × 512 pixels for 7680 × 7680 twips: 15 twips a pixel, 96 pixels an inch.
const tile = await request(2, { cmd: 'paint', px_w: 512, px_h: 512, x: 0, y: 0, w: 7680, h: 7680 });
writeFileSync(output, png(tile.message.px_w, tile.message.px_h, tile.payload));
await request(3, { cmd: 'quit' });
console.log('tuile enregistrée :', output);
