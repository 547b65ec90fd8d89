'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

async function session() {
  const api = await startServer({ control: true });
  const login = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  assert.equal(login.status, 200);
  const token = login.body.data.tokens.accessToken;
  const open = async () => (await api.call('GET', '/orders/open', { token })).body.data;
  const get = (id) => api.call('GET', `/orders/${encodeURIComponent(id)}`, { token });
  return { api, token, open, get };
}

test('an order made on another device is listed with its lines and payments until it closes', async (t) => {
  const { api, open, get } = await session();
  t.after(() => api.close());
  const made = await api.call('POST', '/control/orders', {
    body: {
      tableId: 'tbl_salon_2',
      waiterName: 'Nigar',
      items: [{ productId: 'prd_kebab', quantity: 2, unitPrice: 12 }, { productId: 'prd_tea', quantity: 1, unitPrice: 2 }],
      payments: [{ method: 'CARD', amount: 10 }],
    },
  });
  assert.equal(made.status, 200);
  const order = made.body.data;
  assert.equal(order.tenantId, 'tnt_demo_0001');
  assert.equal(order.clientOrderId, null);
  assert.equal(order.totalAmount, 26);
  assert.equal(order.paidAmount, 10);
  assert.deepEqual(order.items.map((l) => [l.productName, l.totalAmount]), [['Lülə kabab', 24], ['Çay (armudu stəkan)', 2]]);
  assert.ok(order.items.every((l) => typeof l.id === 'string'));
  assert.deepEqual(order.payments.map((p) => [p.method, p.amount]), [['CARD', 10]]);
  assert.deepEqual((await open()).map((o) => o.id), [order.id]);

  const cases = [
    ['paid', { status: 'PAID' }, 'PAID', null],
    ['voided with a reason', { status: 'VOID', voidReason: 'Qonaq getdi' }, 'VOID', 'Qonaq getdi'],
    ['open again', { status: 'OPEN' }, 'OPEN', null],
  ];
  for (const [name, body, status, voidReason] of cases) {
    const changed = await api.call('POST', `/control/orders/${order.id}/status`, { body });
    assert.equal(changed.status, 200, name);
    const now = (await get(order.id)).body.data;
    assert.equal(now.status, status, name);
    assert.equal(now.voidReason, voidReason, name);
    assert.equal((await open()).length, status === 'OPEN' ? 1 : 0, name);
  }

  assert.equal((await api.call('DELETE', `/control/orders/${order.id}`)).status, 200);
  assert.equal((await get(order.id)).status, 404);
  assert.deepEqual(await open(), []);
  assert.equal((await api.call('DELETE', `/control/orders/${order.id}`)).status, 404);
  assert.equal((await api.call('POST', '/control/orders/ord_x/status', { body: { status: 'PAID' } })).status, 404);
});

test('seeding makes that many open orders of that many lines', async (t) => {
  const { api, open } = await session();
  t.after(() => api.close());
  const seeded = await api.call('POST', '/control/orders/seed', { body: { count: 30, lines: 5 } });
  assert.equal(seeded.status, 200);
  assert.equal(seeded.body.data.ids.length, 30);
  const listed = await open();
  assert.equal(listed.length, 30);
  assert.ok(listed.every((o) => o.items.length === 5 && o.items.every((l) => l.productId && l.id)));
  assert.equal(new Set(listed.flatMap((o) => o.items.map((l) => l.id))).size, 150);
});

test('control bodies that cannot be used are refused and change nothing', async (t) => {
  const { api, open } = await session();
  t.after(() => api.close());
  const cases = [
    ['POST', '/control/orders', { items: [{ quantity: 1 }] }],
    ['POST', '/control/orders', { payments: [{ method: 'CASH' }] }],
    ['POST', '/control/orders', { tableId: 7 }],
    ['POST', '/control/orders/seed', { count: -1 }],
    ['POST', '/control/orders/seed', { count: 2, lines: 'five' }],
  ];
  for (const [method, path, body] of cases) {
    const res = await api.call(method, path, { body });
    assert.equal(res.status, 400, JSON.stringify(body));
  }
  const made = (await api.call('POST', '/control/orders', { body: {} })).body.data;
  for (const body of [{}, { status: 'VOID', voidReason: 5 }]) {
    assert.equal((await api.call('POST', `/control/orders/${made.id}/status`, { body })).status, 400);
  }
  assert.deepEqual((await open()).map((o) => o.status), ['OPEN']);
});

test('without the control channel the order routes do not exist', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  assert.equal((await api.call('POST', '/control/orders', { body: {} })).status, 404);
  assert.equal((await api.call('POST', '/control/orders/seed', { body: { count: 1 } })).status, 404);
});
