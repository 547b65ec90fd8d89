'use strict';

// Pictures of the demo menu, drawn when first asked for: small PNG files (a
// soft gradient in the dish's colour with a plate and a few pieces on it), so
// the terminal's picture loading has something real to load without anything
// downloaded or kept in the repository.

const zlib = require('node:zlib');

const SIZE = 256;

// name -> [top-left colour, bottom-right colour, food colour]
const PICTURES = {
  hot: ['#F8B4A6', '#E94D6A', '#8C3B1E'],
  salads: ['#C9F0C2', '#34C759', '#2E7D32'],
  drinks: ['#B7E3FA', '#0A96E6', '#F4F4F4'],
  desserts: ['#FCE3B0', '#F5A623', '#8D5524'],
  plov: ['#FBE7C6', '#E8A33D', '#F2C14E'],
  kebab: ['#F9CBB8', '#C8553D', '#7A2E1B'],
  caesar: ['#E4F5D0', '#7CB342', '#F0E68C'],
  ayran: ['#EAF4FB', '#9CCBEA', '#FFFFFF'],
  baklava: ['#FFE9B8', '#D4A017', '#A0522D'],
};

let crcTable = null;
function crc32(buffer) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (const byte of buffer) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function rgb(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
}

function mix(a, b, t) {
  return a.map((x, i) => Math.round(x + (b[i] - x) * t));
}

// An RGB PNG of SIZE x SIZE drawn from the three colours.
function drawPicture([from, to, food]) {
  const a = rgb(from);
  const b = rgb(to);
  const f = rgb(food);
  const raw = Buffer.alloc((SIZE * 3 + 1) * SIZE);
  const centre = SIZE / 2;
  for (let y = 0; y < SIZE; y++) {
    const row = y * (SIZE * 3 + 1);
    raw[row] = 0; // no filter
    for (let x = 0; x < SIZE; x++) {
      let px = mix(a, b, (x + y) / (2 * SIZE));
      const d = Math.hypot(x - centre, y - centre * 1.1);
      if (d < 92) px = [250, 250, 250]; // plate
      if (d < 92 && d > 86) px = [225, 225, 225]; // rim
      const pieces = [
        [-28, -10, 26],
        [24, -18, 22],
        [6, 26, 28],
      ];
      for (const [dx, dy, r] of pieces) {
        if (Math.hypot(x - centre - dx, y - centre * 1.1 - dy) < r) px = mix(f, [0, 0, 0], ((x + y) % 7) / 40);
      }
      px.forEach((v, i) => {
        raw[row + 1 + x * 3 + i] = v;
      });
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const drawn = new Map();

// The PNG bytes of a picture of the demo menu, or null for any other name.
function demoPicture(name) {
  if (!Object.prototype.hasOwnProperty.call(PICTURES, name)) return null;
  if (!drawn.has(name)) drawn.set(name, drawPicture(PICTURES[name]));
  return drawn.get(name);
}

const PICTURE_PATH = '/demo-images/';

module.exports = { demoPicture, pictureNames: () => Object.keys(PICTURES), PICTURE_PATH };
