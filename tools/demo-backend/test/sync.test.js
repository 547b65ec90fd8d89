'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin = '3333', tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

function item(clientId, entityType, operation, payload) {
  return { clientId, entityType, operation, payload, timestamp: '2025-03-07T14:05:09.000' };
}

const ORDER = {
  orderType: 'DINE_IN',
  tableId: 't-1',
  customerId: null,
  guestCount: 2,
  subtotal: 10.0,
  totalAmount: 10.0,
  notes: null,
  items: [
    { clientItemId: 'l-1', productId: 'p-1', quantity: 2.0, discountPercent: 0.0, modifiers: [], notes: null },
  ],
};

test('push: each item answered in order and applied to the order book', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = await signIn(api);
  const push = (items) => api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });

  const first = await push([
    item('o-1', 'order', 'create', ORDER),
    item('o-1', 'order_status', 'update', { status: 'PREPARING' }),
    item('a-1', 'order_items', 'add', { orderId: 'o-1', items: [{ clientItemId: 'l-2', productId: 'p-2', quantity: 1.0 }] }),
    item('pay-1', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 10.0, reference: null, notes: null }),
    item('tip-o-1-1', 'tip', 'create', { orderId: 'o-1', splits: [{ recipientId: 'u-1', amount: 1.5, paymentMethod: 'CASH' }] }),
    item('c-1', 'customer', 'create', { fullName: 'Leyla', phone: '', email: '', notes: '' }),
    item('x-1', 'order', 'update', { notes: 'no such order' }),
    item('x-2', 'gift', 'create', {}),
    item('x-3', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 'ten' }),
  ]);
  assert.equal(first.status, 200);
  const results = first.body.data;
  assert.deepEqual(results.map((r) => [r.clientId, r.status]), [
    ['o-1', 'success'], ['o-1', 'success'], ['a-1', 'success'], ['pay-1', 'success'],
    ['tip-o-1-1', 'success'], ['c-1', 'success'], ['x-1', 'error'], ['x-2', 'error'], ['x-3', 'error'],
  ]);
  const serverId = results[0].serverId;
  assert.match(serverId, /^ord_/);
  assert.equal(results[1].serverId, undefined); // only an order's create carries one
  for (const r of results.slice(6)) assert.equal(typeof r.error, 'string');

  const order = (await api.call('GET', `/orders/${serverId}`, { token })).body.data;
  assert.equal(order.clientOrderId, 'o-1');
  assert.equal(order.tenantId, 'tnt_demo_0001');
  assert.equal(order.status, 'PREPARING');
  assert.deepEqual(order.items.map((l) => l.clientItemId), ['l-1', 'l-2']);
  assert.deepEqual(order.payments.map((p) => [p.clientPaymentId, p.amount]), [['pay-1', 10]]);
  assert.equal(order.paidAmount, 10);
  assert.equal(order.tipAmount, 1.5);
  // Found by the terminal's own id too.
  assert.equal((await api.call('GET', '/orders/o-1', { token })).body.data.id, serverId);

  const open = await api.call('GET', '/orders/open', { token });
  assert.deepEqual(open.body.data.map((o) => o.id), [serverId]);

  await t.test('the same creates and adds again change nothing and answer as before', async () => {
    const again = await push([
      item('o-1', 'order', 'create', { ...ORDER, notes: 'changed' }),
      item('a-1', 'order_items', 'add', { orderId: 'o-1', items: [{ productId: 'p-2', quantity: 1.0 }] }),
      item('pay-1', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 10.0 }),
    ]);
    assert.deepEqual(again.body.data, [
      { clientId: 'o-1', status: 'success', serverId },
      { clientId: 'a-1', status: 'success' },
      { clientId: 'pay-1', status: 'success' },
    ]);
    const same = (await api.call('GET', `/orders/${serverId}`, { token })).body.data;
    assert.equal(same.items.length, 2);
    assert.equal(same.payments.length, 1);
    assert.equal(same.notes, null);
    assert.equal((await api.call('GET', '/orders/open', { token })).body.data.length, 1);
  });

  await t.test('a closed order leaves the open list', async () => {
    await push([item(serverId, 'order_status', 'update', { status: 'PAID' })]);
    assert.deepEqual((await api.call('GET', '/orders/open', { token })).body.data, []);
    assert.equal((await api.call('GET', '/orders/nothing-here', { token })).status, 404);
  });

  await t.test('the control channel lists every item in arrival order and refuses a clientId', async () => {
    const received = (await api.call('GET', '/control/received')).body.data;
    assert.equal(received.length, 9 + 3 + 1);
    assert.deepEqual(received.slice(0, 2).map((r) => [r.clientId, r.entityType]), [['o-1', 'order'], ['o-1', 'order_status']]);
    assert.equal(received[0].deviceId, 'pos-1');
    assert.equal(received[0].tenantId, 'tnt_demo_0001');
    assert.equal(received[0].payload.subtotal, 10);

    assert.equal((await api.call('POST', '/control/refuse', { body: { clientId: 'o-9' } })).status, 200);
    const refused = await push([item('o-9', 'order', 'create', ORDER), item('o-10', 'order', 'create', ORDER)]);
    assert.deepEqual(refused.body.data.map((r) => r.status), ['error', 'success']);
    assert.equal((await api.call('GET', '/orders/o-9', { token })).status, 404);
  });
});

test('push: an item arriving again exactly as before changes nothing; one that differs is applied', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = await signIn(api);
  const push = async (items) => (await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-2', items } })).body.data;
  const orderOf = async () => (await api.call('GET', '/orders/o-1', { token })).body.data;

  await push([item('o-1', 'order', 'create', ORDER)]);
  const noted = item('o-1', 'order', 'update', { notes: 'first' });
  const served = item('o-1', 'order_status', 'update', { status: 'SERVED' });
  assert.deepEqual(await push([noted, served]), [
    { clientId: 'o-1', status: 'success' },
    { clientId: 'o-1', status: 'success' },
  ]);
  // Later changes from this terminal.
  await push([
    { ...noted, payload: { notes: 'second' }, timestamp: '2025-03-07T14:06:00.000' },
    { ...served, payload: { status: 'READY' }, timestamp: '2025-03-07T14:06:00.000' },
  ]);

  const cases = [
    { name: 'identical copies, as another terminal relays them', items: [noted, served], notes: 'second', status: 'READY' },
    { name: 'another time', items: [{ ...noted, timestamp: '2025-03-07T14:07:00.000' }], notes: 'first', status: 'READY' },
    { name: 'another payload', items: [{ ...served, payload: { status: 'PREPARING' } }], notes: 'first', status: 'PREPARING' },
  ];
  for (const c of cases) {
    const results = await push(c.items);
    assert.deepEqual(results.map((r) => r.status), c.items.map(() => 'success'), c.name);
    const order = await orderOf();
    assert.equal(order.notes, c.notes, c.name);
    assert.equal(order.status, c.status, c.name);
  }
});

test('push: malformed bodies are refused whole, tenants come from the token', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const token = await signIn(api);
  const cases = [
    { name: 'no body', raw: '' },
    { name: 'not JSON', raw: '{"items":' },
    { name: 'a list', body: [] },
    { name: 'no deviceId', body: { items: [] } },
    { name: 'items not a list', body: { deviceId: 'pos-1', items: {} } },
    { name: 'an item not an object', body: { deviceId: 'pos-1', items: [item('o-1', 'order', 'create', ORDER), 7] } },
    { name: 'an item without clientId', body: { deviceId: 'pos-1', items: [{ entityType: 'order', operation: 'create', payload: {} }] } },
  ];
  for (const c of cases) {
    const res = await api.call('POST', '/sync/push', { token, body: c.body, raw: c.raw });
    assert.equal(res.status, 400, c.name);
    assert.equal(typeof res.body.message, 'string', c.name);
  }
  // Nothing of a refused body was applied.
  assert.deepEqual((await api.call('GET', '/orders/open', { token })).body.data, []);
  assert.equal((await api.call('POST', '/sync/push', { body: { deviceId: 'pos-1', items: [] } })).status, 401);
  // Without --control there is no control channel.
  assert.equal((await api.call('GET', '/control/received')).status, 404);

  const ok = await api.call('POST', '/sync/push', {
    token,
    body: { deviceId: 'pos-1', items: [item('o-1', 'order', 'create', ORDER)] },
  });
  assert.equal(ok.body.data[0].status, 'success');
  const other = await signIn(api, '9090', 'other-place');
  assert.deepEqual((await api.call('GET', '/orders/open', { token: other })).body.data, []);
  assert.equal((await api.call('GET', '/orders/o-1', { token: other })).status, 404);
  assert.equal((await api.call('GET', '/orders/open', { token })).body.data.length, 1);
});

test('push: a created order keeps the opening time the terminal gives, within what a clock can give', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const minutesAgo = (m) => new Date(Date.now() - m * 60 * 1000).toISOString();
  const cases = [
    // [what the terminal sends, kept as sent]
    [minutesAgo(8), true], // kept offline for eight minutes
    [minutesAgo(23 * 60), true],
    [minutesAgo(-2), true], // a terminal clock a little ahead
    [minutesAgo(-60), false], // the future
    [minutesAgo(25 * 60), false], // older than a day
    ['2025-03-07T14:05:09', false], // no zone: not an instant
    ['yesterday', false],
    [12345, false],
    [undefined, false],
  ];
  for (const [n, [openedAt, kept]] of cases.entries()) {
    const before = Date.now();
    const res = await api.call('POST', '/sync/push', {
      token,
      body: { deviceId: 'pos-1', items: [item(`opened-${n}`, 'order', 'create', { ...ORDER, openedAt })] },
    });
    assert.equal(res.body.data[0].status, 'success', String(openedAt));
    const order = (await api.call('GET', `/orders/${res.body.data[0].serverId}`, { token })).body.data;
    if (kept) {
      assert.equal(order.openedAt, openedAt, String(openedAt));
    } else {
      const at = Date.parse(order.openedAt);
      assert.ok(at >= before - 1000 && at <= Date.now() + 1000, `${openedAt} gave ${order.openedAt}`);
    }
  }
});
