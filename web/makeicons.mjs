// Makes the page's icons from the program's own 32 x 32 picture (desktop/icon.xpm), as the desktop
// build's makeicons does: scaled without smoothing, each pixel the colour of the picture's pixel
// it falls on, so the icon keeps its flat colours and hard edges at every size.
//   node makeicons.mjs ICON.xpm FOLDER SIZE...   writes FOLDER/SIZE.png for each size
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {deflateSync} from 'node:zlib';

const [xpm, folder, ...sizes] = process.argv.slice(2);
if (!xpm || !folder || sizes.length === 0) {
  console.error('usage: node makeicons.mjs ICON.xpm FOLDER SIZE...');
  process.exit(2);
}

// The picture: the quoted strings of the XPM, its header, colours and rows.
const strings = [...readFileSync(xpm, 'latin1').matchAll(/"([^"]*)"/g)].map((m) => m[1]);
const [width, height, colours, perPixel] = strings[0].trim().split(/\s+/).map(Number);
if (perPixel !== 1) throw new Error('one character per pixel expected');
const palette = new Map();
for (const line of strings.slice(1, 1 + colours)) {
  const colour = /\bc\s+#([0-9A-Fa-f]{6})\b/.exec(line.slice(1));
  if (!colour) throw new Error(`unsupported colour: ${line}`);
  palette.set(line[0], [0, 2, 4].map((i) => parseInt(colour[1].slice(i, i + 2), 16)));
}
const rows = strings.slice(1 + colours, 1 + colours + height);
if (rows.length !== height || rows.some((r) => r.length !== width)) {
  throw new Error('the picture is not the size its header says');
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

mkdirSync(folder, {recursive: true});
for (const text of sizes) {
  const size = Number(text);
  if (!Number.isInteger(size) || size <= 0) throw new Error(`not a size: ${text}`);
  // 8-bit RGB rows, each after its filter byte (0: none).
  const raw = Buffer.alloc(size * (1 + 3 * size));
  for (let y = 0; y < size; ++y) {
    const row = rows[Math.floor((y * height) / size)];
    for (let x = 0; x < size; ++x) {
      const rgb = palette.get(row[Math.floor((x * width) / size)]);
      raw.set(rgb, y * (1 + 3 * size) + 1 + 3 * x);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
  writeFileSync(join(folder, `${size}.png`), Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))]));
}
