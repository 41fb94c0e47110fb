// A text of about `size` bytes for the suites that carry whole documents: LF lines with what JSON
// escapes and U+2028, and an astral character across every 4 Mi boundary, cut after each of its halves
// in turn, where the bridge once cut its slices. No NUL: a file holding one is binary.
export function largeText(size) {
  const MiB = 1024 * 1024;
  const line = 'Élise a écrit « ceci » \\ "cela"\t\u0001 \u2028 fin\n';
  const lines = line.repeat(Math.ceil(size / Buffer.byteLength(line)));
  const parts = [];
  let at = 0;
  for (let boundary = 4 * MiB, k = 1; boundary < lines.length; boundary += 4 * MiB, k = 3 - k) {
    parts.push(lines.slice(at, boundary - k), '😀');
    at = boundary - k;
  }
  parts.push(lines.slice(at));
  return parts.join('');
}
