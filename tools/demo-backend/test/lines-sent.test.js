'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

// A terminal tells the server which lines went to the kitchen; the order, as
// one order and in the open list, shows each line's kitchen status, so another
// terminal that pulls it knows a deletion of that line needs a chit.

function item(clientId, entityType, operation, payload) {
  return { clientId, entityType, operation, payload, timestamp: '2025-03-07T14:05:09.000' };
}

const ORDER = {
  orderType: 'DINE_IN',
  tableId: 't-1',
  subtotal: 0.0,
  totalAmount: 0.0,
  items: [
    { clientItemId: 'l-1', productId: 'p-1', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null },
    { clientItemId: 'l-2', productId: 'p-2', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null },
    { clientItemId: 'l-3', productId: 'p-1', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null },
  ],
};

const sent = (clientId, payload) => item(clientId, 'order_items', 'update', { status: 'SENT', ...payload });

test('lines told sent are SENT with the time of their first send, as one order and in the open list', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const login = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  const token = login.body.data.tokens.accessToken;
  const push = async (items) => (await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } })).body.data;
  const kitchenState = (order) => order.items.map((l) => `${l.clientItemId} ${l.status} ${l.sentAt ?? '-'}`);
  const one = async () => (await api.call('GET', '/orders/o-1', { token })).body.data;
  const listed = async () => (await api.call('GET', '/orders/open', { token })).body.data.find((o) => o.clientOrderId === 'o-1');

  await push([item('o-1', 'order', 'create', ORDER)]);
  assert.deepEqual(kitchenState(await one()), ['l-1 NEW -', 'l-2 NEW -', 'l-3 NEW -']);
  const serverIdOfL3 = (await one()).items[2].id;

  // Named by the terminal's ids, an id the order does not hold passed over.
  const first = await push([sent('k-1', { orderId: 'o-1', itemIds: ['l-1', 'l-gone'], sentAt: '2025-03-07T14:05:09Z' })]);
  assert.deepEqual(first.map((r) => r.status), ['success']);
  // Again later, with another line: the first keeps its first send time; by
  // the order's server id and the line's; no time given is the time it arrived.
  const before = Date.now();
  const { id } = await one();
  await push([sent('k-2', { orderId: id, itemIds: ['l-1', 'l-2'], sentAt: '2025-03-07T15:00:00+04:00' }), sent('k-3', { orderId: id, itemIds: [serverIdOfL3] })]);
  const order = await one();
  assert.deepEqual(kitchenState(order).slice(0, 2), ['l-1 SENT 2025-03-07T14:05:09.000Z', 'l-2 SENT 2025-03-07T11:00:00.000Z']);
  assert.equal(order.items[2].status, 'SENT');
  assert.ok(Date.parse(order.items[2].sentAt) >= before - 1000, order.items[2].sentAt);
  assert.deepEqual(kitchenState(await listed()), kitchenState(order));

  // Refused whole, nothing changes.
  const cases = [
    { name: 'another status', payload: { orderId: 'o-1', itemIds: ['l-1'], status: 'NEW' }, error: /"status" must be "SENT"/ },
    { name: 'no status', payload: { orderId: 'o-1', itemIds: ['l-1'], status: null }, error: /"status" is required/ },
    { name: 'ids not a list', payload: { orderId: 'o-1', itemIds: 'l-1' }, error: /"itemIds" must be a list of ids/ },
    { name: 'an empty id', payload: { orderId: 'o-1', itemIds: [''] }, error: /"itemIds" must be a list of ids/ },
    { name: 'a time without a zone', payload: { orderId: 'o-1', itemIds: ['l-1'], sentAt: '2025-03-07T14:05:09' }, error: /"sentAt" must be an ISO-8601 instant/ },
    { name: 'an unknown order', payload: { orderId: 'o-9', itemIds: ['l-1'] }, error: /order "o-9" not found/ },
  ];
  for (const [i, c] of cases.entries()) {
    const [result] = await push([sent(`bad-${i}`, c.payload)]);
    assert.equal(result.status, 'error', c.name);
    assert.match(result.error, c.error, c.name);
  }
  assert.deepEqual(kitchenState(await one()), kitchenState(order));
});

test('a bill paid before its lines went to the kitchen is told of the send too', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const login = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  const token = login.body.data.tokens.accessToken;
  const push = async (items) => (await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } })).body.data;

  const results = await push([
    item('o-1', 'order', 'create', ORDER),
    item('o-1', 'order_status', 'update', { status: 'PAID' }),
    sent('k-1', { orderId: 'o-1', itemIds: ['l-1', 'l-2'], sentAt: '2025-03-07T14:05:09Z' }),
  ]);
  assert.deepEqual(results.map((r) => r.status), ['success', 'success', 'success']);
  const order = (await api.call('GET', '/orders/o-1', { token })).body.data;
  assert.deepEqual(order.items.map((l) => `${l.clientItemId} ${l.status}`), ['l-1 SENT', 'l-2 SENT', 'l-3 NEW']);
});
