'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

// Connects the way the terminal does: WebSocket only, no automatic reconnection.
function open(origin, options = {}) {
  return connectSocket(`${origin}/realtime`, {
    transports: ['websocket'],
    reconnection: false,
    forceNew: true,
    ...options,
  });
}

// Resolves with 'connect' or with the refusal's message.
function outcome(socket) {
  return new Promise((resolve) => {
    socket.once('connect', () => resolve('connect'));
    socket.once('connect_error', (err) => resolve(`refused: ${err.message}`));
  });
}

function nextEvent(socket, event) {
  return new Promise((resolve) => socket.once(event, resolve));
}

async function pinToken(api, pin, tenantSlug) {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  return res.body.data.tokens.accessToken;
}

test('realtime namespace admits only signed-in terminals, each to its own tenant', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  const sockets = [];
  const track = (s) => (sockets.push(s), s);
  t.after(async () => {
    sockets.forEach((s) => s.disconnect());
    await api.close();
  });

  const demoToken = await pinToken(api, '3333', 'velmora-demo');
  const otherToken = await pinToken(api, '9090', 'other-place');

  const refusals = [
    ['no token', {}],
    ['forged token', { auth: { token: 'at_forged' } }],
    ['token of wrong type', { auth: { token: 12 } }],
  ];
  for (const [name, options] of refusals) {
    const socket = track(open(api.origin, options));
    assert.equal(await outcome(socket), 'refused: unauthorized', name);
  }
  // The default namespace is closed to everybody.
  const root = track(connectSocket(api.origin, { transports: ['websocket'], reconnection: false, forceNew: true, auth: { token: demoToken } }));
  assert.match(await outcome(root), /^refused/);

  const demo = track(open(api.origin, { auth: { token: demoToken } }));
  // The bearer header alone is enough too.
  const demoByHeader = track(open(api.origin, { extraHeaders: { Authorization: `Bearer ${demoToken}` } }));
  const other = track(open(api.origin, { auth: { token: otherToken } }));
  assert.equal(await outcome(demo), 'connect');
  assert.equal(await outcome(demoByHeader), 'connect');
  assert.equal(await outcome(other), 'connect');

  let leaked = null;
  other.on('order.created', (payload) => (leaked = payload));
  const received = Promise.all([nextEvent(demo, 'order.created'), nextEvent(demoByHeader, 'order.created')]);
  api.server.emitToTenant('tnt_demo_0001', 'order.created', { data: { orderId: 'o-1', source: 'QR' } });
  const [a, b] = await received;
  assert.deepEqual(a, { data: { orderId: 'o-1', source: 'QR' } });
  assert.deepEqual(b, a);
  // A round trip on the other tenant's socket shows nothing was queued for it.
  const ping = nextEvent(other, 'inventory.low');
  api.server.emitToTenant('tnt_other_0002', 'inventory.low', { data: [] });
  await ping;
  assert.equal(leaked, null);
});

test('signing out closes the session\'s socket', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await pinToken(api, '2222');
  const socket = open(api.origin, { auth: { token } });
  t.after(() => socket.disconnect());
  assert.equal(await outcome(socket), 'connect');

  const closed = nextEvent(socket, 'disconnect');
  assert.equal((await api.call('POST', '/auth/logout', { token })).status, 200);
  assert.equal(await closed, 'io server disconnect');

  const again = open(api.origin, { auth: { token } });
  t.after(() => again.disconnect());
  assert.equal(await outcome(again), 'refused: unauthorized');
});
