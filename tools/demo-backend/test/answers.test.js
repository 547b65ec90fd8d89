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

async function until(check, ms = 2000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

// The demo restaurant with a QR-menu order and a Wolt order made elsewhere,
// and an order of the other restaurant.
async function demo(t) {
  const api = await startServer({ seed: twoTenantSeed(), control: true });
  const make = async (body) => (await api.call('POST', '/control/orders', { body })).body.data;
  const qr = await make({ status: 'OPEN' });
  const wolt = await make({ status: 'OPEN', source: 'WOLT', platformOrderId: 'W/77' });
  const foreign = await make({ status: 'OPEN', tenantId: 'tnt_other_0002' });
  const cashier = await pinToken(api, '3333');
  const mine = await listen(api.origin, cashier);
  const other = await listen(api.origin, await pinToken(api, '9090', 'other-place'));
  t.after(async () => {
    mine.socket.disconnect();
    other.socket.disconnect();
    await api.close();
  });
  const status = async (id) => (await api.call('GET', `/orders/${id}`, { token: cashier })).body.data.status;
  return { api, qr, wolt, foreign, cashier, mine, other, status };
}

test('each answer changes the order and is announced to the restaurant\'s sockets only', async (t) => {
  const { api, qr, wolt, cashier, mine, other, status } = await demo(t);
  const platform = (ending) => `/integrations/delivery/WOLT/orders/${encodeURIComponent('W/77')}/${ending}`;
  const cases = [
    { method: 'POST', path: '/orders/manager-response',
      body: { callId: 'call-1', waiterId: 'usr_demo_waiter', tableId: null, tableNumber: '5', accepted: true },
      event: ['manager.response', { callId: 'call-1', waiterId: 'usr_demo_waiter', tableId: null, tableNumber: '5', accepted: true }] },
    { method: 'POST', path: `/orders/${qr.id}/bill-response`, body: { accepted: false },
      event: ['bill.response', { orderId: qr.id, orderNumber: qr.orderNumber, accepted: false }] },
    { method: 'PATCH', path: `/orders/${qr.id}/status`, body: { status: 'PREPARING' },
      event: ['order.updated', { orderId: qr.id, orderNumber: qr.orderNumber, status: 'PREPARING' }], order: [qr.id, 'PREPARING'] },
    { method: 'POST', path: `/orders/${qr.id}/void`, body: { reason: 'QR sifariş kassir tərəfindən rədd edildi' },
      event: ['order.updated', { orderId: qr.id, orderNumber: qr.orderNumber, status: 'VOID' }], order: [qr.id, 'VOID'] },
    { method: 'POST', path: platform('accept'), body: {},
      event: ['order.updated', { orderId: wolt.id, orderNumber: wolt.orderNumber, status: 'PREPARING' }], order: [wolt.id, 'PREPARING'] },
    { method: 'POST', path: platform('ready'), body: {},
      event: ['order.updated', { orderId: wolt.id, orderNumber: wolt.orderNumber, status: 'READY' }], order: [wolt.id, 'READY'] },
    { method: 'POST', path: platform('reject'), body: { reason: 'Kassir tərəfindən rədd edildi' },
      event: ['order.updated', { orderId: wolt.id, orderNumber: wolt.orderNumber, status: 'CANCELLED' }], order: [wolt.id, 'CANCELLED'] },
  ];
  for (const c of cases) {
    const before = mine.events.length;
    const res = await api.call(c.method, c.path, { token: cashier, body: c.body });
    assert.equal(res.status, 200, c.path);
    await until(() => mine.events.length === before + 1);
    const [name, payload] = mine.events[before];
    if (name.startsWith('order.')) {
      // Order events also carry the order itself as "data", and its source.
      const { data, source, ...announced } = payload;
      assert.deepEqual([name, announced], c.event, c.path);
      assert.deepEqual([data.orderId, data.id, data.status, data.source], [c.order[0], c.order[0], c.order[1], source], c.path);
    } else {
      assert.deepEqual(mine.events[before], c.event, c.path);
    }
    if (c.order) assert.equal(await status(c.order[0]), c.order[1], c.path);
  }
  assert.deepEqual(other.events, []);
});

test('answers need an answering role, known ids in the token\'s restaurant and readable bodies', async (t) => {
  const { api, qr, wolt, foreign, cashier, mine, status } = await demo(t);
  const waiter = await pinToken(api, '4444');
  const kitchen = await pinToken(api, '5555');
  const manager = await pinToken(api, '2222');
  const call = { callId: 'call-1', waiterId: null, tableId: null, tableNumber: null, accepted: true };
  const cases = [
    { name: 'a waiter', as: waiter, method: 'PATCH', path: `/orders/${qr.id}/status`, body: { status: 'PREPARING' }, status: 403 },
    { name: 'a kitchen account', as: kitchen, method: 'POST', path: '/orders/manager-response', body: call, status: 403 },
    { name: 'a waiter on the platform path', as: waiter, method: 'POST', path: `/integrations/delivery/WOLT/orders/W%2F77/accept`, body: {}, status: 403 },
    { name: 'no token', as: null, method: 'POST', path: `/orders/${qr.id}/void`, body: {}, status: 401 },
    { name: 'an unknown order', method: 'POST', path: '/orders/ord_nope/bill-response', body: { accepted: true }, status: 404 },
    { name: 'another restaurant\'s order', method: 'PATCH', path: `/orders/${foreign.id}/status`, body: { status: 'PREPARING' }, status: 404 },
    { name: 'an id with a slash', method: 'POST', path: `/orders/${encodeURIComponent(qr.id + '/x')}/void`, body: {}, status: 404 },
    { name: 'an unknown platform', method: 'POST', path: '/integrations/delivery/UNKNOWN/orders/W%2F77/accept', body: {}, status: 404 },
    { name: 'another platform\'s id', method: 'POST', path: '/integrations/delivery/BOLT_FOOD/orders/W%2F77/accept', body: {}, status: 404 },
    { name: 'the platform id unencoded', method: 'POST', path: '/integrations/delivery/WOLT/orders/W/77/accept', body: {}, status: 404 },
    { name: 'the order id on the platform path', method: 'POST', path: `/integrations/delivery/WOLT/orders/${wolt.id}/ready`, body: {}, status: 404 },
    { name: 'no call id', method: 'POST', path: '/orders/manager-response', body: { ...call, callId: '' }, status: 400 },
    { name: 'an answer that is no truth value', method: 'POST', path: `/orders/${qr.id}/bill-response`, body: { accepted: 'yes' }, status: 400 },
    { name: 'an unknown status', method: 'PATCH', path: `/orders/${qr.id}/status`, body: { status: 'EATEN' }, status: 400 },
    { name: 'a table number that is no text', method: 'POST', path: '/orders/manager-response', body: { ...call, tableNumber: 5 }, status: 400 },
  ];
  for (const c of cases) {
    const res = await api.call(c.method, c.path, { token: 'as' in c ? c.as : cashier, body: c.body });
    assert.equal(res.status, c.status, c.name);
  }
  assert.equal(await status(qr.id), 'OPEN');
  assert.equal(await status(wolt.id), 'OPEN');
  assert.deepEqual(mine.events, []);

  // A manager may answer too.
  const res = await api.call('PATCH', `/orders/${qr.id}/status`, { token: manager, body: { status: 'PREPARING' } });
  assert.equal(res.status, 200);
  assert.equal(await status(qr.id), 'PREPARING');
});
