'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const ORDER = {
  orderType: 'DINE_IN', tableId: 'tbl_salon_1', subtotal: 30.0, totalAmount: 30.0, notes: null,
  items: [{ clientItemId: 'l-1', productId: 'prd_kebab', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null }],
};

async function demo() {
  const api = await startServer({ seed: twoTenantSeed(), control: true });
  const cashier = await signIn(api, '3333');
  const push = async (items) => {
    const res = await api.call('POST', '/sync/push', { token: cashier, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    assert.ok(res.body.data.every((r) => r.status === 'success'), JSON.stringify(res.body.data));
  };
  await push([
    { clientId: 'o-1', entityType: 'order', operation: 'create', payload: ORDER },
    { clientId: 'pay-1', entityType: 'payment', operation: 'create', payload: { orderId: 'o-1', method: 'CARD', amount: 10.0 } },
  ]);
  const order = async (id = 'o-1') => (await api.call('GET', `/orders/${id}`, { token: cashier })).body.data;
  const free = (id, token) => api.call('POST', `/orders/${encodeURIComponent(id)}/free-table`, { token });
  return { api, cashier, push, order, free };
}

test('freeing a table closes the bill once as cash in the freeing member\'s name', async (t) => {
  const { api, cashier, order, free } = await demo();
  t.after(() => api.close());
  assert.deepEqual((await order()).deletedItems, []);
  const total = (await order()).totalAmount;

  const first = await free('o-1', cashier);
  assert.equal(first.status, 200);
  const paid = await order();
  assert.equal(paid.status, 'PAID');
  assert.equal(paid.paidAmount, total);
  const cash = paid.payments.filter((p) => p.method === 'CASH');
  assert.deepEqual(cash.map((p) => [p.amount, p.paidByName]), [[total - 10, 'Leyla Cashier']]);
  assert.equal((await api.call('GET', '/orders/open', { token: cashier })).body.data.length, 0);

  // Asked again (the answer was lost): done, nothing added.
  const again = await free('o-1', cashier);
  assert.equal(again.status, 200);
  assert.equal((await order()).payments.length, 2);
});

test('only the allowed roles or a member with the grant may free a table', async (t) => {
  const { api, order, free } = await demo();
  t.after(() => api.close());
  const cases = [
    { name: 'a waiter', pin: '4444', status: 403 },
    { name: 'the kitchen', pin: '5555', status: 403 },
    { name: 'another restaurant\'s owner', pin: '9090', tenant: 'other-place', status: 404 },
    { name: 'no token', token: null, status: 401 },
  ];
  for (const c of cases) {
    const token = c.token === null ? undefined : await signIn(api, c.pin, c.tenant);
    const res = await free('o-1', token);
    assert.equal(res.status, c.status, c.name);
  }
  assert.equal((await order()).status, 'OPEN', 'nothing changed by the refusals');
  // A manager may.
  assert.equal((await free('o-1', await signIn(api, '2222'))).status, 200);
});

test('a waiter with the canFreeTable grant may free a table', async (t) => {
  const seed = twoTenantSeed();
  seed.tenants[0].users.find((u) => u.role === 'WAITER').canFreeTable = true;
  const api = await startServer({ seed });
  t.after(() => api.close());
  const waiter = await signIn(api, '4444');
  await api.call('POST', '/sync/push', {
    token: waiter, body: { deviceId: 'pos-1', items: [{ clientId: 'o-9', entityType: 'order', operation: 'create', payload: ORDER }] },
  });
  assert.equal((await api.call('POST', '/orders/o-9/free-table', { token: waiter })).status, 200);
});

test('unknown and void orders are refused', async (t) => {
  const { api, cashier, free } = await demo();
  t.after(() => api.close());
  assert.equal((await free('o-404', cashier)).status, 404);
  const voided = await api.call('POST', '/control/orders/o-1/status', { body: { status: 'VOID', voidReason: 'test' } });
  assert.equal(voided.status, 200);
  assert.equal((await free('o-1', cashier)).status, 409);
});

test('a path segment that is no valid percent-encoding answers 400', async (t) => {
  const { api, cashier } = await demo();
  t.after(() => api.close());
  for (const path of ['/orders/%E0%A4%A/free-table', '/orders/%', '/payments/%zz/refund']) {
    const method = path.endsWith('/orders/%') ? 'GET' : 'POST';
    const res = await api.call(method, path, { token: cashier });
    assert.equal(res.status, 400, path);
  }
});
