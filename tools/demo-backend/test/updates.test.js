'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

test('updates: the manifest is public and names no release', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const res = await fetch(`${api.baseUrl}/updates/velmora-pos-version.json`, {
    headers: { 'Cache-Control': 'no-cache', Accept: 'application/json' },
  });
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /^application\/json/);
  const manifest = await res.json();
  assert.deepEqual(manifest, { downloadUrl: '', releaseNotes: '', mandatory: false });
  assert.equal('latest' in manifest, false, 'no release, so nothing is newer');
});

test('updates: only the manifest is served, and only read', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  assert.equal((await api.call('GET', '/updates/velmora-kds-version.json')).status, 404);
  assert.equal((await api.call('POST', '/updates/velmora-pos-version.json', { body: {} })).status, 405);
});
