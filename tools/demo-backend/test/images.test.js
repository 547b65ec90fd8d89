'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

async function signIn(api) {
  const res = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

test('pictures: the pull points at pictures the server itself serves', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const { categories, products } = (await api.call('GET', '/sync/pull', { token })).body.data;

  const pictured = [...categories, ...products].filter((e) => e.imageUrl);
  const ids = pictured.map((e) => e.id);
  for (const id of ['cat_hot', 'cat_drinks', 'prd_plov', 'prd_ayran']) assert.ok(ids.includes(id), id);
  // Entries without a picture say so.
  assert.equal(products.find((p) => p.id === 'prd_dolma').imageUrl, null);

  for (const entry of pictured) {
    assert.ok(entry.imageUrl.startsWith(`${api.baseUrl}/demo-images/`), entry.imageUrl);
    // Public like a CDN: no token.
    const res = await fetch(entry.imageUrl);
    assert.equal(res.status, 200, entry.imageUrl);
    assert.equal(res.headers.get('content-type'), 'image/png');
    const bytes = Buffer.from(await res.arrayBuffer());
    assert.deepEqual(bytes.subarray(0, 8), PNG_SIGNATURE);
    assert.equal(bytes.readUInt32BE(16), 256); // IHDR width
    assert.equal(bytes.readUInt32BE(20), 256); // IHDR height
  }
});

test('pictures: only the drawn names are served', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  for (const path of [
    '/demo-images/unknown.png',
    '/demo-images/plov',
    '/demo-images/plov.svg',
    '/demo-images/..%2Fpackage.json',
    '/demo-images/constructor.png',
    '/demo-images/',
  ]) {
    const res = await fetch(api.baseUrl + path);
    assert.equal(res.status, 404, path);
    await res.arrayBuffer();
  }
  const ok = await fetch(`${api.baseUrl}/demo-images/plov.png`);
  assert.equal(ok.status, 200);
  await ok.arrayBuffer();
});
