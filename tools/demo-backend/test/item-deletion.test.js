'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

async function pinToken(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

async function listenTo(origin, token) {
  const socket = connectSocket(`${origin}/realtime`, { transports: ['websocket'], reconnection: false, forceNew: true, auth: { token } });
  const events = [];
  socket.onAny((event, ...args) => events.push([event, ...args]));
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  return { socket, events };
}

async function eventually(check, ms = 2000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

// Two lines (kebab twice, tea once) with a 10% service charge and a payment of 5.
const ORDER = {
  orderType: 'DINE_IN', tableId: 'tbl_salon_1', subtotal: 0.0, totalAmount: 0.0, serviceCharge: 0.0, notes: null,
  items: [
    { clientItemId: 'l-1', productId: 'prd_kebab', quantity: 2.0, discountPercent: 0.0, modifiers: [], notes: null },
    { clientItemId: 'l-2', productId: 'prd_tea', quantity: 1.0, discountPercent: 10.0, modifiers: [], notes: null },
  ],
};

function bodyFor(line, extra = {}) {
  return {
    reason: 'Səhvən əlavə edildi', productName: line.productName, quantity: line.quantity, unitPrice: line.unitPrice,
    totalAmount: line.totalAmount, orderNumber: null, productId: line.productId, wasSent: true, deviceId: 'pos-a', ...extra,
  };
}

async function demo() {
  const api = await startServer({ seed: twoTenantSeed(), control: true });
  const cashier = await pinToken(api, '3333');
  const res = await api.call('POST', '/sync/push', {
    token: cashier,
    body: { deviceId: 'pos-a', items: [{ clientId: 'o-1', entityType: 'order', operation: 'create', payload: ORDER }] },
  });
  assert.equal(res.status, 200);
  assert.equal(res.body.data[0].status, 'success', JSON.stringify(res.body.data));
  const order = async (id = 'o-1', token = cashier) => (await api.call('GET', `/orders/${id}`, { token })).body.data;
  const remove = (orderId, itemId, body, token = cashier) =>
    api.call('DELETE', `/orders/${encodeURIComponent(orderId)}/items/${encodeURIComponent(itemId)}`, { token, body });
  return { api, cashier, order, remove };
}

test('a line is deleted by the server id, once, with the totals computed again and a record', async (t) => {
  const { api, cashier, order, remove } = await demo();
  t.after(() => api.close());
  const before = await order();
  const kebab = before.items.find((l) => l.clientItemId === 'l-1');
  const tea = before.items.find((l) => l.clientItemId === 'l-2');
  const listener = await listenTo(api.origin, cashier);
  t.after(() => listener.socket.disconnect());

  // The terminal's own line id is not the server's: 404, so it looks the server's up.
  assert.equal((await remove('o-1', 'l-1', bodyFor(kebab))).status, 404);

  const done = await remove(before.id, kebab.id, bodyFor(kebab));
  assert.equal(done.status, 200);
  const after = await order();
  assert.deepEqual(after.items.map((l) => l.clientItemId), ['l-2']);
  // What the terminal computes for the one line left: its total, no charge.
  assert.equal(after.subtotal, tea.unitPrice * tea.quantity);
  assert.equal(after.totalAmount, tea.totalAmount);
  assert.deepEqual(after.deletedItems, [{
    itemId: kebab.id, clientItemId: 'l-1', productName: kebab.productName, quantity: 2, unitPrice: kebab.unitPrice,
    totalAmount: kebab.totalAmount, reason: 'Səhvən əlavə edildi', actorName: 'Leyla Cashier', wasSent: true,
  }]);
  await eventually(() => listener.events.some(([name]) => name === 'order.item_deleted'));
  const [, event] = listener.events.find(([name]) => name === 'order.item_deleted');
  assert.equal(event.orderId, before.id);
  assert.equal(event.productId, 'prd_kebab');
  assert.equal(event.deviceId, 'pos-a');
  assert.equal(event.wasSent, true);

  // A repeat (the answer was lost) is 404 and changes nothing.
  const repeat = await remove('o-1', kebab.id, bodyFor(kebab));
  assert.equal(repeat.status, 404);
  assert.equal((await order()).deletedItems.length, 1);
  assert.equal((await order()).totalAmount, tea.totalAmount);
});

test('only selling roles may delete a line, and the body is checked by type', async (t) => {
  const { api, order, remove } = await demo();
  t.after(() => api.close());
  const kebab = (await order()).items[0];
  const cases = [
    { name: 'kitchen', pin: '5555', body: bodyFor(kebab), status: 403 },
    { name: 'no reason', pin: '3333', body: bodyFor(kebab, { reason: '  ' }), status: 400 },
    { name: 'quantity as text', pin: '3333', body: bodyFor(kebab, { quantity: '2' }), status: 400 },
    { name: 'wasSent as text', pin: '3333', body: bodyFor(kebab, { wasSent: 'yes' }), status: 400 },
    { name: 'device as number', pin: '3333', body: bodyFor(kebab, { deviceId: 7 }), status: 400 },
    { name: 'unknown order', pin: '3333', body: bodyFor(kebab), status: 404, orderId: 'o-none' },
    { name: 'waiter', pin: '4444', body: bodyFor(kebab), status: 200 },
  ];
  for (const c of cases) {
    const token = await pinToken(api, c.pin);
    const res = await remove(c.orderId ?? 'o-1', kebab.id, c.body, token);
    assert.equal(res.status, c.status, c.name);
    if (c.status !== 200) assert.equal((await order()).items.length, 2, c.name);
  }
  // Another restaurant's member does not find the order.
  const other = await pinToken(api, '3333', 'other-place');
  assert.equal((await remove('o-1', (await order()).items[0].id, bodyFor(kebab), other)).status, 404);
});

test('a line of a paid or void order is not deleted', async (t) => {
  const { api, order, remove } = await demo();
  t.after(() => api.close());
  for (const status of ['PAID', 'VOID']) {
    assert.equal((await api.call('POST', '/control/orders/o-1/status', { body: { status } })).status, 200);
    const current = await order();
    const res = await remove('o-1', current.items[0].id, bodyFor(current.items[0]));
    assert.equal(res.status, 409, status);
    assert.equal((await order()).items.length, 2, status);
  }
});
