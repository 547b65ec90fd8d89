'use strict';

// Pictures the tills upload for their menu ("/storage/upload"): a
// multipart/form-data body with one part "file", at most 4 MiB of JPEG, PNG or
// WebP whose bytes are what the part declares. Each is kept under a random
// name and served without a token, with its type and "nosniff", so a browser
// never reads it as anything but a picture.

const crypto = require('node:crypto');
const { HttpError } = require('./http');

const MAX_PICTURE_BYTES = 4 * 1024 * 1024;
// Room for the part's headers and the boundaries around the largest picture.
const MAX_FORM_BYTES = MAX_PICTURE_BYTES + 64 * 1024;

const EXTENSIONS = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/webp': 'webp' };

// The body as bytes, refusing more than `max` (drained, so the 413 arrives).
function readRawBody(req, max) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let refused = false;
    req.on('data', (chunk) => {
      if (refused) return;
      size += chunk.length;
      if (size > max) {
        refused = true;
        chunks.length = 0;
        reject(new HttpError(413, 'Şəkil 4 MB-dan böyükdür'));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => refused || resolve(Buffer.concat(chunks)));
    req.on('error', (err) => refused || reject(err));
  });
}

function headerParameter(line, name) {
  const match = new RegExp(`;\\s*${name}="([^"]*)"`, 'i').exec(line);
  return match ? match[1] : null;
}

// The parts of a form: [{ name, filename, type, bytes }].
function formParts(body, contentType) {
  const match = /^multipart\/form-data;.*boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType || '');
  if (!match) throw new HttpError(400, 'Expected a multipart/form-data body');
  const delimiter = Buffer.from(`--${match[1] || match[2]}`);
  const parts = [];
  let at = body.indexOf(delimiter);
  if (at < 0) throw new HttpError(400, 'The form has no parts');
  for (;;) {
    at += delimiter.length;
    if (body.subarray(at, at + 2).toString() === '--') break;
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), at);
    if (next < 0) throw new HttpError(400, 'The form is cut short');
    const part = body.subarray(at + 2, next);
    const split = part.indexOf('\r\n\r\n');
    if (split < 0) throw new HttpError(400, 'A part of the form has no headers');
    const headers = part.subarray(0, split).toString('utf8').split('\r\n');
    const disposition = headers.find((h) => /^content-disposition:/i.test(h)) || '';
    const type = (headers.find((h) => /^content-type:/i.test(h)) || '').replace(/^content-type:\s*/i, '').trim();
    parts.push({ name: headerParameter(disposition, 'name'), filename: headerParameter(disposition, 'filename'), type, bytes: part.subarray(split + 4) });
    at = next + 2;
  }
  return parts;
}

function pictureTypeOf(bytes) {
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'image/jpeg';
  if (bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return 'image/png';
  if (bytes.length >= 12 && bytes.subarray(0, 4).toString('latin1') === 'RIFF' && bytes.subarray(8, 12).toString('latin1') === 'WEBP') return 'image/webp';
  return null;
}

class Uploads {
  constructor() {
    this.files = new Map(); // name -> { type, bytes }
  }

  // Checks and keeps the form's picture; gives its stored name.
  async take(req) {
    const body = await readRawBody(req, MAX_FORM_BYTES);
    const parts = formParts(body, req.headers['content-type']);
    if (parts.length !== 1 || parts[0].name !== 'file' || parts[0].filename === null) {
      throw new HttpError(400, 'Send exactly one part "file" with a file name');
    }
    const [file] = parts;
    if (file.bytes.length > MAX_PICTURE_BYTES) throw new HttpError(413, 'Şəkil 4 MB-dan böyükdür');
    const declared = file.type.split(';')[0].trim().toLowerCase();
    if (!EXTENSIONS[declared] || pictureTypeOf(file.bytes) !== declared) {
      throw new HttpError(415, 'Yalnız JPEG, PNG və WebP şəkilləri qəbul olunur');
    }
    const name = `${crypto.randomBytes(16).toString('hex')}.${EXTENSIONS[declared]}`;
    this.files.set(name, { type: declared, bytes: Buffer.from(file.bytes) });
    return name;
  }

  // Writes a kept picture, or gives false.
  send(res, name) {
    const file = this.files.get(name);
    if (!file) return false;
    res.writeHead(200, {
      'Content-Type': file.type,
      'Content-Length': file.bytes.length,
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'public, max-age=86400',
    });
    res.end(file.bytes);
    return true;
  }
}

module.exports = { Uploads, formParts, pictureTypeOf, MAX_PICTURE_BYTES };
