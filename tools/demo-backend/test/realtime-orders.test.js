'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

async function pinToken(api, pin = '3333', tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

// A terminal's socket that records every event it receives.
async function listen(origin, token) {
  const socket = connectSocket(`${origin}/realtime`, {
    transports: ['websocket'],
    reconnection: false,
    forceNew: true,
    auth: { token },
  });
  const events = [];
  socket.onAny((event, ...args) => events.push([event, ...args]));
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  return { socket, events };
}

function item(clientId, entityType, operation, payload) {
  return { clientId, entityType, operation, payload, timestamp: '2025-03-07T14:05:09.000' };
}

async function until(check, ms = 2000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

test('pushes that create or change orders reach the tenant\'s sockets as order events', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  const token = await pinToken(api);
  const mine = await listen(api.origin, token);
  const other = await listen(api.origin, await pinToken(api, '9090', 'other-place'));
  t.after(async () => {
    mine.socket.disconnect();
    other.socket.disconnect();
    await api.close();
  });
  const push = (items) => api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });

  const order = {
    orderType: 'DINE_IN', tableId: 't-1', totalAmount: 3.0,
    items: [{ clientItemId: 'l-1', productId: 'prd_tea', productName: 'Çay', quantity: 2.0 }],
  };
  assert.equal((await push([item('o-1', 'order', 'create', order)])).status, 200);
  await until(() => mine.events.length === 1);
  const [event, payload] = mine.events[0];
  assert.equal(event, 'order.created');
  assert.equal(payload.source, 'POS');
  assert.match(payload.orderId, /^ord_/);
  assert.equal(typeof payload.orderNumber, 'string');
  assert.equal(payload.totalAmount, 3);
  assert.equal(payload.tableId, 't-1');
  assert.equal(payload.status, 'OPEN');
  assert.deepEqual(payload.items, [{ productName: 'Çay', quantity: 2 }]);

  await push([
    item('o-1', 'order', 'create', order), // sent again: answered, nothing announced
    item('a-1', 'order_items', 'add', { orderId: 'o-1', items: [{ productId: 'p-2', quantity: 1.0 }] }),
    item('o-1', 'order_status', 'update', { status: 'PAID' }),
    item('c-1', 'customer', 'create', { fullName: 'Guest' }),
  ]);
  await until(() => mine.events.length === 3);
  assert.deepEqual(mine.events.slice(1).map(([name, body]) => [name, body.orderId, body.status]), [
    ['order.updated', payload.orderId, 'OPEN'],
    ['order.paid', payload.orderId, 'PAID'],
  ]);

  // A refused item announces nothing; another restaurant hears nothing at all.
  await push([item('missing', 'order_status', 'update', { status: 'PAID' })]);
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(mine.events.length, 3);
  assert.equal(other.events.length, 0);
});

test('low-stock list: the tenant\'s stock items at or under their reorder point', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  assert.equal((await api.call('GET', '/inventory/stock/low-stock')).status, 401);

  const res = await api.call('GET', '/inventory/stock/low-stock', { token: await pinToken(api) });
  assert.equal(res.status, 200);
  assert.ok(Array.isArray(res.body.data));
  assert.ok(res.body.data.length > 0);
  for (const row of res.body.data) {
    assert.equal(typeof row.id, 'string');
    assert.equal(typeof row.name, 'string');
    assert.equal(typeof row.stockQuantity, 'number');
    assert.equal(typeof row.reorderPoint, 'number');
    assert.ok(row.stockQuantity <= row.reorderPoint, row.id);
  }
  assert.ok(!res.body.data.some((row) => row.id === 'stk_sugar'));
});
