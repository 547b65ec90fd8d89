'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

async function pinToken(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

async function demo(t) {
  const api = await startServer({ seed: twoTenantSeed(), control: true });
  t.after(() => api.close());
  const owner = await pinToken(api, '1111');
  const as = (token) => (method, path, body) => api.call(method, path, { token, body });
  return { api, owner, call: as(owner), as };
}

const KEY = 'test_abcdefghij1234';
const SECRET = 'whsec_0123456789WXYZ';

function signed(api, path, body, secret, headers = {}) {
  const raw = JSON.stringify(body);
  const signature = secret ? crypto.createHmac('sha256', secret).update(raw).digest('hex') : undefined;
  return api.call('POST', path, { raw, headers: signature ? { 'X-Velmora-Signature': signature, ...headers } : headers });
}

test('the settings are the owners\' of the token\'s restaurant', async (t) => {
  const { api, as } = await demo(t);
  const routes = [
    ['GET', '/integrations/delivery/wolt'],
    ['PATCH', '/integrations/delivery/bolt', { enabled: true }],
    ['POST', '/integrations/delivery/yandex/test'],
    ['GET', '/integrations/delivery/menu-link'],
    ['POST', '/integrations/delivery/menu-link/rotate'],
    ['GET', '/tenants/me/callmebot'],
    ['PATCH', '/tenants/me/callmebot', { enabled: false }],
    ['POST', '/tenants/me/callmebot/test'],
  ];
  const pins = { 1111: 200, 2222: 403, 3333: 403, 4444: 403, 5555: 403 };
  for (const [pin, expected] of Object.entries(pins)) {
    const call = as(await pinToken(api, pin));
    for (const [method, path, body] of routes) {
      assert.equal((await call(method, path, body)).status, expected, `${pin} ${method} ${path}`);
    }
  }
  for (const [method, path, body] of routes) {
    assert.equal((await api.call(method, path, { body })).status, 401, `no sign-in ${method} ${path}`);
  }
});

test('a settings change is checked whole, keeps absent secrets and answers them masked', async (t) => {
  const { api, call } = await demo(t);
  const fresh = (await call('GET', '/integrations/delivery/wolt')).body.data;
  assert.deepEqual(fresh, {
    enabled: false, apiKey: null, venueId: null, webhookSecret: null, dryRun: true,
    autoAccept: false, prepTimeMin: 20, lastTestAt: null, lastTestOk: null,
  });
  const saved = await call('PATCH', '/integrations/delivery/wolt', {
    enabled: true, apiKey: KEY, venueId: 'venue-1', webhookSecret: SECRET, dryRun: false, autoAccept: true, prepTimeMin: 25,
  });
  assert.equal(saved.status, 200);
  assert.equal(saved.body.data.apiKey, '•'.repeat(KEY.length - 4) + '1234');
  assert.equal(saved.body.data.webhookSecret, '•'.repeat(SECRET.length - 4) + 'WXYZ');

  // Without the secrets they stay; a short one is all bullets.
  const kept = await call('PATCH', '/integrations/delivery/wolt', { enabled: true, venueId: null, dryRun: true, autoAccept: false, prepTimeMin: 5 });
  assert.equal(kept.body.data.apiKey, saved.body.data.apiKey);
  assert.equal(kept.body.data.webhookSecret, saved.body.data.webhookSecret);
  assert.equal(kept.body.data.venueId, null);
  assert.equal((await call('PATCH', '/integrations/delivery/bolt', { apiKey: 'abcd5678' })).body.data.apiKey, '••••••••');

  const refused = [
    { enabled: 'true' }, { dryRun: 1 }, { autoAccept: null }, { prepTimeMin: 7.5 }, { prepTimeMin: 0 },
    { apiKey: '' }, { apiKey: 'has blank' }, { apiKey: 'x'.repeat(257) }, { apiKey: 42 }, { webhookSecret: null },
    { webhookSecret: 'tab\tin' }, { venueId: 'v'.repeat(101) }, { venueId: 7 },
  ];
  const before = (await call('GET', '/integrations/delivery/wolt')).body.data;
  for (const wrong of refused) {
    // The good fields beside the wrong one are not stored either.
    const res = await call('PATCH', '/integrations/delivery/wolt', { enabled: false, apiKey: 'test_zzzzzzzzzz9999', ...wrong });
    assert.equal(res.status, 400, JSON.stringify(wrong));
  }
  assert.deepEqual((await call('GET', '/integrations/delivery/wolt')).body.data, before);
  assert.equal((await call('PATCH', '/integrations/delivery/wolt', { apiKey: 'k'.repeat(256) })).status, 200, '256 characters');

  for (const slug of ['WOLT', 'glovo', 'wolt%2F..']) {
    assert.equal((await call('GET', `/integrations/delivery/${slug}`)).status, 404, slug);
    assert.equal((await call('PATCH', `/integrations/delivery/${slug}`, {})).status, 404, slug);
  }
  // Another restaurant's owner sees its own, untouched settings.
  const other = await pinToken(api, '9090', 'other-place');
  assert.equal((await api.call('GET', '/integrations/delivery/wolt', { token: other })).body.data.enabled, false);
});

test('the test tries the stored settings and is remembered', async (t) => {
  const { call } = await demo(t);
  const cases = [
    { settings: {}, ok: false },
    { settings: { apiKey: KEY }, ok: false },
    { settings: { apiKey: 'live_abcdefgh', venueId: 'v-1' }, ok: false },
    { settings: { apiKey: KEY, venueId: 'v-1' }, ok: true },
  ];
  for (const [i, c] of cases.entries()) {
    const slug = ['wolt', 'bolt', 'yandex', 'wolt'][i];
    if (Object.keys(c.settings).length) await call('PATCH', `/integrations/delivery/${slug}`, c.settings);
    const res = await call('POST', `/integrations/delivery/${slug}/test`);
    assert.equal(res.status, 200);
    assert.equal(res.body.data.ok, c.ok, JSON.stringify(c));
    assert.equal(typeof res.body.data.message, 'string');
    assert.ok(!res.body.data.message.includes(KEY));
    const after = (await call('GET', `/integrations/delivery/${slug}`)).body.data;
    assert.equal(after.lastTestOk, c.ok);
    assert.ok(!Number.isNaN(Date.parse(after.lastTestAt)));
  }
});

test('the public menu link works without a sign-in until it is renewed', async (t) => {
  const { api, call } = await demo(t);
  const first = (await call('GET', '/integrations/delivery/menu-link')).body.data.url;
  assert.equal((await call('GET', '/integrations/delivery/menu-link')).body.data.url, first, 'the same link until renewed');
  const path = (url) => new URL(url).pathname.replace('/api/v1', '');
  const menu = await api.call('GET', path(first));
  assert.equal(menu.status, 200);
  assert.ok(menu.body.data.products.length > 0);
  const renewed = (await call('POST', '/integrations/delivery/menu-link/rotate')).body.data.url;
  assert.notEqual(renewed, first);
  assert.equal((await api.call('GET', path(first))).status, 404);
  assert.equal((await api.call('GET', path(renewed))).status, 200);
});

async function listen(origin, token) {
  const socket = connectSocket(`${origin}/realtime`, { transports: ['websocket'], reconnection: false, forceNew: true, auth: { token } });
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

test('a platform\'s order: checked, journalled, made once, accepted and made ready once', async (t) => {
  const { api, owner, call } = await demo(t);
  const hook = '/integrations/delivery/wolt/webhook/velmora-demo';
  const order = { id: 'W-1001', items: [{ productId: 'prd_water', quantity: 2 }, { productId: 'prd_water', quantity: 1 }] };
  const journal = async () => (await api.call('GET', '/control/delivery/journal')).body.data.map((e) => `${e.platformOrderId} ${e.step}`);
  const jobs = async () => (await api.call('GET', '/control/print-jobs')).body.data;

  assert.equal((await signed(api, hook, order)).status, 409, 'switched off');
  await call('PATCH', '/integrations/delivery/wolt', { enabled: true, webhookSecret: SECRET, dryRun: true });
  const refusals = [
    { path: '/integrations/delivery/wolt/webhook/no-such-brand', body: order, secret: SECRET, status: 404 },
    { path: '/integrations/delivery/glovo/webhook/velmora-demo', body: order, secret: SECRET, status: 404 },
    { path: hook, body: order, secret: null, status: 401 },
    { path: hook, body: order, secret: 'whsec_wrong', status: 401 },
    { path: hook, body: { ...order, items: [{ productId: 'prd_nope', quantity: 1 }] }, secret: SECRET, status: 400 },
    { path: hook, body: { ...order, items: [] }, secret: SECRET, status: 400 },
    { path: hook, body: { items: order.items }, secret: SECRET, status: 400 },
  ];
  for (const r of refusals) assert.equal((await signed(api, r.path, r.body, r.secret)).status, r.status, JSON.stringify(r));
  // A body changed after signing is refused.
  const raw = JSON.stringify(order);
  const signature = crypto.createHmac('sha256', SECRET).update(raw).digest('hex');
  assert.equal((await api.call('POST', hook, { raw: raw.replace('2', '9'), headers: { 'X-Velmora-Signature': signature } })).status, 401);

  // Dry run: journalled only.
  const before = (await call('GET', '/orders/open')).body;
  assert.equal((await signed(api, hook, order, SECRET)).status, 200);
  assert.deepEqual(await journal(), ['W-1001 received (dry run)']);
  assert.deepEqual((await call('GET', '/orders/open')).body, before);

  // Live: one order, announced, pending acceptance.
  await call('PATCH', '/integrations/delivery/wolt', { dryRun: false });
  const cashier = await pinToken(api, '3333');
  const socket = await listen(api.origin, cashier);
  t.after(() => socket.socket.disconnect());
  const made = await signed(api, hook, order, SECRET);
  assert.equal(made.status, 200);
  const created = made.body.data;
  assert.deepEqual([created.status, created.source, created.platformOrderId, created.totalAmount], ['OPEN', 'WOLT', 'W-1001', 3]);
  await until(() => socket.events.some(([name]) => name === 'order.created'));
  const [, announced] = socket.events.find(([name]) => name === 'order.created');
  assert.deepEqual([announced.orderId, announced.source, announced.platformOrderId, announced.status], [created.id, 'WOLT', 'W-1001', 'OPEN']);
  assert.deepEqual((await signed(api, hook, order, SECRET)).body.data.id, created.id, 'the same platform id changes nothing');
  assert.deepEqual(await journal(), ['W-1001 received (dry run)', 'W-1001 received']);

  // The cashier's answers: ready before accepting is refused; accept and ready once each.
  const answer = (step) => api.call('POST', `/integrations/delivery/WOLT/orders/W-1001/${step}`, { token: cashier, body: {} });
  assert.equal((await answer('ready')).status, 409);
  assert.equal((await answer('accept')).status, 200);
  assert.equal((await answer('accept')).status, 200, 'a repeat answers unchanged');
  const kitchenJobs = (await jobs()).filter((j) => j.orderId === created.id);
  assert.equal(kitchenJobs.length, 1, 'one kitchen job');
  assert.equal(kitchenJobs[0].kind, 'ITEMS_ADDED');
  assert.deepEqual(kitchenJobs[0].payload.addedItems.map((l) => l.quantity), [2, 1]);
  assert.equal((await answer('ready')).status, 200);
  assert.equal((await answer('ready')).status, 200);
  assert.equal((await answer('accept')).status, 409, 'no way back');
  assert.deepEqual(await journal(), ['W-1001 received (dry run)', 'W-1001 received', 'W-1001 accepted', 'W-1001 ready']);

  // Auto-accept: arrives in the kitchen at once.
  await call('PATCH', '/integrations/delivery/wolt', { autoAccept: true });
  const second = (await signed(api, hook, { id: 'W-1002', items: [{ productId: 'prd_water', quantity: 1 }] }, SECRET)).body.data;
  assert.equal(second.status, 'PREPARING');
  assert.equal((await jobs()).filter((j) => j.orderId === second.id).length, 1);
  assert.deepEqual((await journal()).slice(-2), ['W-1002 received', 'W-1002 accepted']);
  assert.equal((await api.call('POST', '/integrations/delivery/WOLT/orders/W-1002/accept', { token: cashier, body: {} })).status, 200);
  assert.equal((await jobs()).filter((j) => j.orderId === second.id).length, 1, 'accepting again prints nothing more');
  void owner;
});

test('without a stored secret the webhook takes unsigned calls', async (t) => {
  const { api, call } = await demo(t);
  await call('PATCH', '/integrations/delivery/bolt', { enabled: true, dryRun: false });
  const res = await signed(api, '/integrations/delivery/bolt/webhook/velmora-demo', { id: 'B-1', items: [{ productId: 'prd_water', quantity: 1 }] });
  assert.equal(res.status, 200);
  assert.equal(res.body.data.source, 'BOLT_FOOD');
});

test('the bot: key masked, phone checked, a test or a void with a reason sends without the key', async (t) => {
  const { api, call } = await demo(t);
  const BOT_KEY = '7654321abcdefXYZW';
  const messages = async () => (await api.call('GET', '/control/bot/messages')).body.data;
  const testAnswer = async () => (await call('POST', '/tenants/me/callmebot/test')).body.data;

  assert.deepEqual((await call('GET', '/tenants/me/callmebot')).body.data, { enabled: false, apiKey: null, phone: null });
  assert.equal((await testAnswer()).success, false, 'off');
  for (const phone of ['994501234567', '+99450', '+9945012345678901', '+99450 123', '+99450abc']) {
    assert.equal((await call('PATCH', '/tenants/me/callmebot', { enabled: true, apiKey: BOT_KEY, phone })).status, 400, phone);
  }
  assert.deepEqual((await call('GET', '/tenants/me/callmebot')).body.data, { enabled: false, apiKey: null, phone: null }, 'nothing of a refused change');
  await call('PATCH', '/tenants/me/callmebot', { enabled: true, phone: '+994501234567' });
  const incomplete = await testAnswer();
  assert.equal(incomplete.success, false);
  assert.equal(typeof incomplete.error, 'string');

  const saved = await call('PATCH', '/tenants/me/callmebot', { apiKey: BOT_KEY });
  assert.deepEqual(saved.body.data, { enabled: true, apiKey: '•'.repeat(BOT_KEY.length - 4) + 'XYZW', phone: '+994501234567' });
  assert.deepEqual(await testAnswer(), { success: true });
  const sent = await messages();
  assert.equal(sent.length, 1);
  assert.equal(sent[0].phone, '+994501234567');
  assert.ok(!JSON.stringify(sent).includes('7654321'), 'no key in the message record');

  const made = (await api.call('POST', '/control/orders', { body: { status: 'OPEN' } })).body.data;
  await call('POST', `/orders/${made.id}/void`, { reason: 'Müştəri imtina etdi' });
  await call('POST', `/orders/${made.id}/void`, { reason: null });
  assert.equal((await messages()).length, 2, 'a void without a reason sends nothing');
  assert.match((await messages())[1].text, /Müştəri imtina etdi/);

  await api.call('POST', '/control/bot/quota', { body: { remaining: 0 } });
  const quota = await testAnswer();
  assert.equal(quota.success, false);
  assert.equal(typeof quota.error, 'string');
  assert.equal((await messages()).length, 2);
});
