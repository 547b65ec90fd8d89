'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

// A server on a clock the test moves, signed in as the owner.
async function session(options = {}) {
  let clock = Date.now();
  const api = await startServer({ now: () => clock, control: true, ...options });
  const signIn = async (pin) => {
    const login = await api.call('POST', '/auth/login', { body: { pin, tenantSlug: 'velmora-demo' } });
    assert.equal(login.status, 200);
    return login.body.data.tokens.accessToken;
  };
  const token = await signIn('1111');
  const push = async (...items) => {
    const res = await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    for (const answer of res.body.data) assert.equal(answer.status, 'success', answer.error);
    return res.body.data;
  };
  const get = (path) => api.call('GET', path, { token });
  const post = (path) => api.call('POST', path, { token });
  const control = (orderId, body) => api.call('POST', `/control/ekassa/${encodeURIComponent(orderId)}`, { body });
  return { api, push, get, post, signIn, control, advance: (ms) => { clock += ms; } };
}

// Paid and coming to `totalAmount`: that many bottles of water at 1 ₼ (the server prices the lines).
const paidOrder = (clientId, totalAmount = 12.5) => ({
  clientId, entityType: 'order', operation: 'create',
  payload: {
    orderType: 'TAKEAWAY', status: 'PAID', totalAmount,
    items: [{ clientItemId: `${clientId}-l1`, productId: 'prd_water', quantity: totalAmount }],
  },
});
const openOrder = (clientId) => ({
  clientId, entityType: 'order', operation: 'create', payload: { orderType: 'TAKEAWAY', items: [] },
});
const statusChange = (clientId, status) => ({
  clientId, entityType: 'order_status', operation: 'update', payload: { status },
});

test('an order\'s fiscal record appears once it has been paid for the delay', async (t) => {
  const { api, push, get, advance } = await session();
  t.after(() => api.close());
  const [created] = await push(openOrder('local-1'));

  assert.equal((await get('/integrations/ekassa/order/local-1')).status, 404, 'not paid yet');
  advance(5000);
  assert.equal((await get('/integrations/ekassa/order/local-1')).status, 404, 'open time does not count');

  await push(statusChange('local-1', 'PAID'));
  advance(999);
  assert.equal((await get('/integrations/ekassa/order/local-1')).status, 404, 'paid for less than the delay');
  advance(1);
  const byLocalId = await get('/integrations/ekassa/order/local-1');
  assert.equal(byLocalId.status, 200);
  const record = byLocalId.body.data;
  assert.equal(record.status, 'sent');
  assert.equal(record.orderId, created.serverId);
  assert.match(record.fiscalId, /^DEMO000001[0-9A-F]{6}$/);
  assert.equal(record.qrUrl, `https://fiscal.demo.velmora.test/check/${record.fiscalId}`);
  assert.equal(record.taxpayerId, '1400000001');
  assert.equal(record.retryCount, 0);
  assert.deepEqual(record.order, { orderNumber: '1' });
  assert.ok(!Number.isNaN(Date.parse(record.createdAt)));

  // The same record by the server's id, and on every later ask.
  const byServerId = await get(`/integrations/ekassa/order/${encodeURIComponent(created.serverId)}`);
  assert.deepEqual(byServerId.body.data, record);
  assert.equal((await get('/integrations/ekassa/order/no-such-order')).status, 404);
});

test('the delay can be chosen', async (t) => {
  const { api, push, get } = await session({ ekassaDelayMs: 0 });
  t.after(() => api.close());
  await push(paidOrder('p-1'));
  assert.equal((await get('/integrations/ekassa/order/p-1')).status, 200);
  const later = await session({ ekassaDelayMs: 3000 });
  t.after(() => later.api.close());
  await later.push(paidOrder('p-2'));
  later.advance(2999);
  assert.equal((await later.get('/integrations/ekassa/order/p-2')).status, 404);
  later.advance(1);
  assert.equal((await later.get('/integrations/ekassa/order/p-2')).status, 200);
});

test('the receipts list filters by status and pages with limit and offset', async (t) => {
  const { api, push, get, advance } = await session();
  t.after(() => api.close());
  await push(paidOrder('p-1', 10), paidOrder('p-2', 20), openOrder('o-3'), paidOrder('p-4', 40));
  assert.deepEqual((await get('/integrations/ekassa/receipts')).body, { items: [], total: 0 });
  advance(1000);

  const all = await get('/integrations/ekassa/receipts?limit=200&offset=0');
  assert.equal(all.status, 200);
  assert.equal(all.body.total, 3);
  assert.deepEqual(all.body.items.map((r) => r.totalAmount), [40, 20, 10], 'newest first');

  const page = await get('/integrations/ekassa/receipts?status=sent&limit=1&offset=1');
  assert.equal(page.body.total, 3);
  assert.deepEqual(page.body.items.map((r) => r.totalAmount), [20]);
  assert.deepEqual((await get('/integrations/ekassa/receipts?status=failed')).body, { items: [], total: 0 });

  for (const query of ['limit=0', 'limit=abc', 'limit=501', 'offset=-1', 'offset=1.5', 'status=SENT', 'status=', 'status=done']) {
    assert.equal((await get(`/integrations/ekassa/receipts?${query}`)).status, 400, query);
  }
});

test('a retry submits only a failed record, once, and unknown records are not found', async (t) => {
  const { api, push, get, post, control, advance } = await session();
  t.after(() => api.close());
  await push(paidOrder('p-1'), openOrder('o-2'), openOrder('o-3'));
  advance(1000);
  const record = (await get('/integrations/ekassa/order/p-1')).body.data;

  // A sent record answers unchanged: no second fiscal id, no count.
  const again = await post(`/integrations/ekassa/retry/${encodeURIComponent(record.id)}`);
  assert.equal(again.status, 200);
  assert.deepEqual(again.body.data, record);

  const failed = (await control('o-2', { status: 'failed', errorMessage: 'VÖEN rədd edildi' })).body.data;
  assert.equal(failed.status, 'failed');
  assert.equal(failed.errorMessage, 'VÖEN rədd edildi');
  assert.equal(failed.fiscalId, null);
  const pending = (await control('o-3', { status: 'pending' })).body.data;
  assert.deepEqual((await get('/integrations/ekassa/receipts?status=failed')).body.items.map((r) => r.id), [failed.id]);

  // Two retries at once: one submission.
  const path = `/integrations/ekassa/retry/${encodeURIComponent(failed.id)}`;
  const both = await Promise.all([post(path), post(path)]);
  for (const answer of both) {
    assert.equal(answer.status, 200);
    assert.equal(answer.body.data.status, 'pending');
    assert.equal(answer.body.data.retryCount, 1);
  }
  advance(1000);
  const sent = (await get('/integrations/ekassa/order/o-2')).body.data;
  assert.equal(sent.status, 'sent');
  assert.match(sent.fiscalId, /^DEMO000002[0-9A-F]{6}$/);
  assert.equal(sent.errorMessage, null);
  assert.equal(sent.retryCount, 1);
  assert.deepEqual((await post(path)).body.data, sent, 'a sent record answers unchanged');
  assert.deepEqual((await get('/integrations/ekassa/order/o-2')).body.data, sent, 'one fiscal id');

  // A pending record is not submitted again by a retry.
  const still = await post(`/integrations/ekassa/retry/${encodeURIComponent(pending.id)}`);
  assert.deepEqual(still.body.data, pending);
  advance(5000);
  assert.equal((await get('/integrations/ekassa/order/o-3')).body.data.status, 'pending');

  assert.equal((await post('/integrations/ekassa/retry/ekr_unknown')).status, 404);
  assert.equal((await control('o-2', { status: 'sent' })).status, 400);
  assert.equal((await control('no-such', { status: 'failed' })).status, 404);
  assert.equal((await api.call('POST', `/integrations/ekassa/retry/${record.id}`)).status, 401);
});

test('one restaurant never sees another\'s fiscal records', async (t) => {
  const { twoTenantSeed } = require('./helpers');
  const { api, push, advance } = await session({ seed: twoTenantSeed() });
  t.after(() => api.close());
  await push(paidOrder('p-1'));
  advance(1000);
  const login = await api.call('POST', '/auth/login', { body: { pin: '9090', tenantSlug: 'other-place' } });
  const other = login.body.data.tokens.accessToken;
  assert.equal((await api.call('GET', '/integrations/ekassa/order/p-1', { token: other })).status, 404);
  assert.deepEqual((await api.call('GET', '/integrations/ekassa/receipts', { token: other })).body, { items: [], total: 0 });
});

test('the listing and the retry are the owners\'; a record by its order is every role\'s but the kitchen\'s', async (t) => {
  const { api, push, get, signIn, advance } = await session();
  t.after(() => api.close());
  await push(paidOrder('p-1'));
  advance(1000);
  const record = (await get('/integrations/ekassa/order/p-1')).body.data;
  const cases = [
    { pin: '1111', owners: true, reads: true },
    { pin: '2222', owners: false, reads: true },
    { pin: '3333', owners: false, reads: true },
    { pin: '4444', owners: false, reads: true },
    { pin: '5555', owners: false, reads: false },
  ];
  for (const { pin, owners, reads } of cases) {
    const token = await signIn(pin);
    const list = await api.call('GET', '/integrations/ekassa/receipts', { token });
    assert.equal(list.status, owners ? 200 : 403, `list ${pin}`);
    const retry = await api.call('POST', `/integrations/ekassa/retry/${record.id}`, { token });
    assert.equal(retry.status, owners ? 200 : 403, `retry ${pin}`);
    const byOrder = await api.call('GET', '/integrations/ekassa/order/p-1', { token });
    assert.equal(byOrder.status, reads ? 200 : 403, `by order ${pin}`);
  }
});
