'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');
const { DEFAULT_KITCHEN_PASSWORD } = require('../src/seed');

async function signIn(api, email, password, brandSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { brandSlug, email, password } });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body.data.tokens.accessToken;
}
const kitchenToken = (api) => signIn(api, 'kitchen@velmora-demo.test', DEFAULT_KITCHEN_PASSWORD);
const ownerToken = (api) => signIn(api, 'owner@velmora-demo.test', 'demo1234');

async function until(check, ms = 3000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

async function listen(origin, token) {
  const socket = connectSocket(`${origin}/realtime`, { transports: ['websocket'], reconnection: false, forceNew: true, auth: { token } });
  const events = [];
  const disconnects = [];
  socket.onAny((event, ...args) => events.push([event, ...args]));
  socket.on('disconnect', (reason) => disconnects.push(reason));
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  return { socket, events, disconnects };
}

const controlOrder = (api, body) => api.call('POST', '/control/orders', { body });
const plov = { productId: 'prd_plov', quantity: 1 };

test('the kitchen signs in with its own password, which the environment can replace', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  await kitchenToken(api);
  const wrong = await api.call('POST', '/auth/login', { body: { brandSlug: 'velmora-demo', email: 'kitchen@velmora-demo.test', password: 'x' } });
  assert.equal(wrong.status, 401);

  const { demoSeed } = require('../src/seed');
  const other = await startServer({ seed: demoSeed({ VELMORA_DEMO_KITCHEN_PASSWORD: 'ocaq' }) });
  t.after(() => other.close());
  await signIn(other, 'kitchen@velmora-demo.test', 'ocaq');
});

test('the order list filters by status, window and acceptance, newest first, with kitchens on its lines', async (t) => {
  let now = Date.parse('2026-03-04T12:00:00Z');
  const api = await startServer({ control: true, now: () => now });
  t.after(() => api.close());
  const old = (await controlOrder(api, { items: [plov] })).body.data;
  now += 9 * 3600 * 1000;
  const open = (await controlOrder(api, { tableId: 'tbl_salon_1', items: [plov, { productId: 'prd_tea', quantity: 2 }] })).body.data;
  now += 1000;
  const pending = (await controlOrder(api, { items: [plov], pendingAccept: true })).body.data;
  now += 1000;
  const paid = (await controlOrder(api, { items: [plov] })).body.data;
  await api.call('POST', `/control/orders/${paid.id}/status`, { body: { status: 'PAID' } });
  const token = await kitchenToken(api);

  const list = async (query) => {
    const res = await api.call('GET', `/orders?${query}`, { token });
    assert.equal(res.status, 200, JSON.stringify(res.body));
    return res.body.data.items;
  };
  const fromDate = new Date(now - 8 * 3600 * 1000).toISOString();
  const board = await list(`status=OPEN,PREPARING,READY,SERVED&limit=200&includeItems=true&fromDate=${fromDate}&excludePendingAccept=true`);
  assert.deepEqual(board.map((o) => o.id), [open.id]);
  const [order] = board;
  assert.deepEqual(order.table, { id: 'tbl_salon_1', number: '1', floor: 'Salon' });
  assert.deepEqual(order.items.map((l) => [l.productName, l.kitchenId, l.categoryName]), [
    ['Şah plov', 'kitchen', 'İsti yeməklər'],
    [order.items[1].productName, 'bar', 'İçkilər'],
  ]);
  assert.equal(order.pendingAccept, false);

  assert.deepEqual((await list(`fromDate=${fromDate}`)).map((o) => o.id), [paid.id, pending.id, open.id]);
  assert.deepEqual((await list('status=OPEN')).map((o) => o.id), [pending.id, open.id, old.id]);
  assert.deepEqual((await list('status=OPEN&limit=1')).map((o) => o.id), [pending.id]);
  assert.equal((await list('status=OPEN'))[0].items, undefined, 'no lines unless asked');
  assert.equal((await list('limit=500')).length, 4);

  for (const bad of ['fromDate=2026-03-04T10:00:00', 'fromDate=2026-03-04T10:00:00%2B01:00', 'fromDate=dün', 'limit=0', 'limit=x', 'status=OPEN,LATE']) {
    assert.equal((await api.call('GET', `/orders?${bad}`, { token })).status, 400, bad);
  }
  assert.equal((await api.call('GET', '/orders')).status, 401);
});

test('the kitchens are the kitchen, the bar and the pastry', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const res = await api.call('GET', '/menu/kitchens', { token: await kitchenToken(api) });
  assert.deepEqual(res.body.data.map((k) => k.id), ['kitchen', 'bar', 'pastry']);
});

test('the kitchen moves an order forward only; other roles keep their rule', async (t) => {
  const api = await startServer({ control: true, seed: twoTenantSeed() });
  const token = await kitchenToken(api);
  const socket = await listen(api.origin, token);
  t.after(async () => {
    socket.socket.disconnect();
    await api.close();
  });
  const order = (await controlOrder(api, { items: [plov] })).body.data;
  const patch = (status, who = token, id = order.id) => api.call('PATCH', `/orders/${encodeURIComponent(id)}/status`, { token: who, body: { status } });

  const steps = [
    ['PREPARING', 200, 'PREPARING', true],
    ['PREPARING', 200, 'PREPARING', false],
    ['READY', 200, 'READY', true],
    ['PREPARING', 409, 'READY', false],
    ['SERVED', 200, 'SERVED', true],
    ['OPEN', 403, 'SERVED', false],
    ['PAID', 403, 'SERVED', false],
    ['LATE', 400, 'SERVED', false],
  ];
  for (const [status, code, after, announced] of steps) {
    const before = socket.events.length;
    const res = await patch(status);
    assert.equal(res.status, code, `${status}: ${JSON.stringify(res.body)}`);
    if (code === 200 || code === 409) assert.equal(res.body.data.status, after, status);
    await new Promise((r) => setTimeout(r, 50));
    if (announced) await until(() => socket.events.length === before + 1);
    assert.equal(socket.events.length, before + (announced ? 1 : 0), status);
  }
  const [name, payload] = socket.events.at(-1);
  assert.equal(name, 'order.updated');
  assert.equal(payload.data.status, 'SERVED');
  assert.equal(payload.data.orderId, order.id);
  assert.equal(payload.data.id, order.id);

  await api.call('POST', `/control/orders/${order.id}/status`, { body: { status: 'PAID' } });
  const closed = await patch('SERVED');
  assert.equal(closed.status, 409);
  assert.equal(closed.body.data.status, 'PAID');

  assert.equal((await patch('READY', token, 'ord_nope')).status, 404);
  const elsewhere = (await controlOrder(api, { tenantId: 'tnt_other_0002', items: [] })).body.data;
  assert.equal((await patch('READY', token, elsewhere.id)).status, 404);
  const waiter = await api.call('POST', '/auth/login', { body: { pin: '4444', tenantSlug: 'velmora-demo' } });
  const fresh = (await controlOrder(api, { items: [plov] })).body.data;
  assert.equal((await patch('PREPARING', waiter.body.data.tokens.accessToken, fresh.id)).status, 403);
  assert.equal((await patch('OPEN', await ownerToken(api), fresh.id)).status, 200, 'an owner still sets any status');
});

test('an order waiting for acceptance is the kitchen\'s once accepted, and order events carry the order', async (t) => {
  const api = await startServer({ control: true });
  const token = await kitchenToken(api);
  const socket = await listen(api.origin, token);
  t.after(async () => {
    socket.socket.disconnect();
    await api.close();
  });
  const order = (await controlOrder(api, { items: [plov], pendingAccept: true })).body.data;
  assert.equal(order.pendingAccept, true);
  const owner = await ownerToken(api);
  const accepted = await api.call('PATCH', `/orders/${order.id}/status`, { token: owner, body: { status: 'PREPARING' } });
  assert.equal(accepted.status, 200);
  assert.equal(accepted.body.data.pendingAccept, false);
  await until(() => socket.events.length === 1);
  const [name, payload] = socket.events[0];
  assert.equal(name, 'order.updated');
  assert.equal(payload.orderId, order.id);
  assert.equal(payload.data.source, 'POS');
  assert.equal(payload.data.pendingAccept, false);
  assert.equal(payload.data.items[0].kitchenId, 'kitchen');
  const fetched = (await api.call('GET', `/orders/${order.id}`, { token: owner })).body.data;
  for (const key of Object.keys(fetched)) assert.ok(key in payload.data, key);

  await api.call('PATCH', `/orders/${order.id}/status`, { token: owner, body: { status: 'PAID' } });
  await until(() => socket.events.length === 2);
  assert.equal(socket.events[1][0], 'order.paid');
  assert.equal(socket.events[1][1].data.status, 'PAID');
});

// The display's own list: the window, the open statuses and the paid orders
// whose kitchen work is not done.
async function boardList(api, token) {
  const query = 'status=OPEN,PREPARING,READY,SERVED&limit=200&includeItems=true&excludePendingAccept=true&includePaidInKitchen=true';
  const res = await api.call('GET', `/orders?${query}`, { token });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body.data.items.map((o) => `${o.id} ${o.status}/${o.kitchenStatus}`).sort();
}

test('a paid order stays the kitchen\'s until the cook serves it; a void takes it away', async (t) => {
  const api = await startServer({ control: true });
  const token = await kitchenToken(api);
  const socket = await listen(api.origin, token);
  t.after(async () => {
    socket.socket.disconnect();
    await api.close();
  });
  const cashier = (await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } })).body.data.tokens.accessToken;
  const push = async (items) => {
    const res = await api.call('POST', '/sync/push', { token: cashier, body: { deviceId: 'pos-1', items } });
    assert.deepEqual(res.body.data.map((r) => r.status), items.map(() => 'success'), JSON.stringify(res.body));
  };
  const change = (clientId, entityType, operation, payload) => ({ clientId, entityType, operation, payload, timestamp: '2026-03-04T12:00:00.000' });
  const patch = (id, status) => api.call('PATCH', `/orders/${id}/status`, { token, body: { status } });

  // A take-away paid at the counter in the push that creates it.
  await push([
    change('c-away', 'order', 'create', { orderType: 'TAKEAWAY', items: [{ productId: 'prd_plov', quantity: 1 }] }),
    change('p-away', 'payment', 'create', { orderId: 'c-away', method: 'CASH', amount: 12 }),
    change('c-away', 'order_status', 'update', { status: 'PAID' }),
  ]);
  const away = (await api.call('GET', '/orders/c-away', { token: cashier })).body.data.id;
  await until(() => socket.events.some(([name]) => name === 'order.paid'));
  const [, paid] = socket.events.find(([name]) => name === 'order.paid');
  assert.equal(paid.data.status, 'PAID');
  assert.equal(paid.data.kitchenStatus, 'OPEN');

  // A table paid while the kitchen cooks it.
  const table = (await controlOrder(api, { tableId: 'tbl_salon_1', items: [plov] })).body.data;
  assert.equal((await patch(table.id, 'PREPARING')).status, 200);
  await api.call('POST', `/control/orders/${table.id}/status`, { body: { status: 'PAID' } });
  assert.deepEqual(await boardList(api, token), [`${away} PAID/OPEN`, `${table.id} PAID/PREPARING`].sort());

  // Without the display's flag the list is the open orders alone, as before.
  const plain = await api.call('GET', '/orders?status=OPEN,PREPARING,READY,SERVED', { token });
  assert.deepEqual(plain.body.data.items, []);

  // The cook moves the paid order on; its status stays paid.
  const before = socket.events.length;
  const ready = await patch(table.id, 'READY');
  assert.equal(ready.status, 200, JSON.stringify(ready.body));
  assert.deepEqual([ready.body.data.status, ready.body.data.kitchenStatus], ['PAID', 'READY']);
  await until(() => socket.events.length === before + 1);
  const [name, payload] = socket.events.at(-1);
  assert.equal(name, 'order.updated');
  assert.deepEqual([payload.data.status, payload.data.kitchenStatus], ['PAID', 'READY']);
  assert.equal((await patch(table.id, 'PREPARING')).status, 409);
  assert.deepEqual(await boardList(api, token), [`${away} PAID/OPEN`, `${table.id} PAID/READY`].sort());

  // Served: the kitchen is done with it, and a second press is a conflict.
  const served = await patch(table.id, 'SERVED');
  assert.deepEqual([served.status, served.body.data.status, served.body.data.kitchenStatus], [200, 'PAID', 'SERVED']);
  assert.equal((await patch(table.id, 'SERVED')).status, 409);
  assert.deepEqual(await boardList(api, token), [`${away} PAID/OPEN`]);

  // A void ends the kitchen's work on the paid take-away.
  await api.call('POST', `/control/orders/${away}/status`, { body: { status: 'VOID' } });
  assert.deepEqual(await boardList(api, token), []);
  assert.equal((await patch(away, 'PREPARING')).status, 409);
});

test('a kick ends every socket from the server\'s side', async (t) => {
  const api = await startServer({ control: true });
  const socket = await listen(api.origin, await kitchenToken(api));
  t.after(async () => {
    socket.socket.disconnect();
    await api.close();
  });
  const res = await api.call('POST', '/control/realtime/kick');
  assert.equal(res.body.data.kicked, 1);
  await until(() => socket.disconnects.length === 1);
  assert.equal(socket.disconnects[0], 'io server disconnect');
});
