'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const setStatus = (api, token, id, body) =>
  api.call('PATCH', `/tables/${encodeURIComponent(id)}/status`, { token, body });

async function pulledStatus(api, token, id) {
  const res = await api.call('GET', '/sync/pull', { token });
  assert.equal(res.status, 200);
  return res.body.data.tables.find((t) => t.id === id)?.status;
}

test('each word set by hand is answered with the table and listed by the next pull', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const cashier = await signIn(api, '3333');
  for (const word of ['OCCUPIED', 'RESERVED', 'CLEANING', 'FREE']) {
    const res = await setStatus(api, cashier, 'tbl_salon_1', { status: word });
    assert.equal(res.status, 200, word);
    assert.equal(res.body.data.id, 'tbl_salon_1');
    assert.equal(res.body.data.status, word);
    assert.equal(await pulledStatus(api, cashier, 'tbl_salon_1'), word);
  }
  // The same word again is taken and changes nothing.
  assert.equal((await setStatus(api, cashier, 'tbl_salon_1', { status: 'FREE' })).status, 200);
  assert.equal(await pulledStatus(api, cashier, 'tbl_salon_1'), 'FREE');
});

test('refusals change nothing: words, roles, grants, tenants and unknown tables', async (t) => {
  const seed = twoTenantSeed();
  const api = await startServer({ seed });
  t.after(() => api.close());
  const owner = await signIn(api, '1111');
  assert.equal((await setStatus(api, owner, 'tbl_salon_1', { status: 'RESERVED' })).status, 200);
  const cases = [
    { name: 'a lower-case word', pin: '1111', body: { status: 'free' }, status: 400 },
    { name: 'an unknown word', pin: '1111', body: { status: 'BROKEN' }, status: 400 },
    { name: 'no status', pin: '1111', body: {}, status: 400 },
    { name: 'a number', pin: '1111', body: { status: 1 }, status: 400 },
    { name: 'a waiter', pin: '4444', body: { status: 'FREE' }, status: 403 },
    { name: 'the kitchen', pin: '5555', body: { status: 'FREE' }, status: 403 },
    { name: 'another restaurant\'s owner', pin: '9090', tenant: 'other-place', body: { status: 'FREE' }, status: 404 },
    { name: 'an unknown table', pin: '1111', id: 'tbl_nowhere', body: { status: 'FREE' }, status: 404 },
    { name: 'an id holding a slash, one segment', pin: '1111', id: 'tbl_salon_1/x', body: { status: 'FREE' }, status: 404 },
    { name: 'no token', token: null, body: { status: 'FREE' }, status: 401 },
  ];
  for (const c of cases) {
    const token = c.token === null ? undefined : await signIn(api, c.pin, c.tenant);
    const res = await setStatus(api, token, c.id ?? 'tbl_salon_1', c.body);
    assert.equal(res.status, c.status, c.name);
  }
  assert.equal(await pulledStatus(api, owner, 'tbl_salon_1'), 'RESERVED');
});

test('a waiter with the grant to free tables may set a status', async (t) => {
  const seed = twoTenantSeed();
  seed.tenants[0].users.find((u) => u.role === 'WAITER').canFreeTable = true;
  const api = await startServer({ seed });
  t.after(() => api.close());
  const waiter = await signIn(api, '4444');
  assert.equal((await setStatus(api, waiter, 'tbl_salon_1', { status: 'CLEANING' })).status, 200);
  assert.equal(await pulledStatus(api, waiter, 'tbl_salon_1'), 'CLEANING');
});
