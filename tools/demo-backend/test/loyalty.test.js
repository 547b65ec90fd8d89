'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug) {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

// An order that comes to `total`: that many bottles of water at 1 ₼ (the server prices the lines).
function order(clientId, customerId, total) {
  return {
    clientId, entityType: 'order', operation: 'create',
    payload: {
      orderType: 'TAKEAWAY', tableId: null, customerId, subtotal: total, totalAmount: total, notes: null,
      items: [{ clientItemId: `${clientId}-l1`, productId: 'prd_water', quantity: total, discountPercent: 0.0, modifiers: [], notes: null }],
    },
  };
}

function paid(clientId) {
  return { clientId, entityType: 'order_status', operation: 'update', payload: { status: 'PAID' } };
}

async function demo() {
  const api = await startServer({ seed: twoTenantSeed() });
  const token = await signIn(api, '3333', 'velmora-demo');
  const other = await signIn(api, '9090', 'other-place');
  const push = async (items) => {
    const res = await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    assert.ok(res.body.data.every((r) => r.status === 'success'), JSON.stringify(res.body.data));
  };
  const award = (id, as = token) => api.call('POST', `/loyalty/award-for-order/${encodeURIComponent(id)}`, { token: as });
  const redeem = (body, as = token) => api.call('POST', '/loyalty/redeem', { token: as, body });
  return { api, token, other, push, award, redeem };
}

test('an award and a redeem count once per order, found by the terminal\'s id', async (t) => {
  const { api, push, award, redeem } = await demo();
  t.after(() => api.close());
  await push([order('o-1', 'cust-1', 42.7), paid('o-1')]);

  const first = await award('o-1');
  assert.equal(first.status, 200);
  assert.equal(first.body.data.pointsAwarded, 42.7);
  assert.equal(first.body.data.newBalance, 42.7);
  // A replay after a lost answer gets the same answer; the balance stays.
  assert.deepEqual((await award('o-1')).body, first.body);

  await push([order('o-2', 'cust-1', 10), paid('o-2')]);
  const spent = await redeem({ customerId: 'cust-1', orderId: 'o-2', points: 30 });
  assert.equal(spent.status, 200);
  assert.equal(spent.body.data.newBalance, 12.7);
  assert.deepEqual((await redeem({ customerId: 'cust-1', orderId: 'o-2', points: 30 })).body, spent.body);
  assert.equal((await award('o-2')).body.data.newBalance, 22.7);
});

test('a settlement call repeated with its Idempotency-Key gets the first answer; the key with another request is refused', async (t) => {
  const { api, token, push } = await demo();
  t.after(() => api.close());
  await push([order('o-1', 'cust-1', 50), paid('o-1'), order('o-2', 'cust-1', 5), paid('o-2')]);
  const keyed = (method, path, key, body) => api.call(method, path, { token, body, headers: { 'Idempotency-Key': key } });

  const award = await keyed('POST', '/loyalty/award-for-order/o-1', 'set-1-award');
  assert.equal(award.status, 200);
  assert.equal(award.body.data.newBalance, 50);
  assert.deepEqual((await keyed('POST', '/loyalty/award-for-order/o-1', 'set-1-award')).body, award.body);
  const spend = { customerId: 'cust-1', orderId: 'o-2', points: 20 };
  const redeem = await keyed('POST', '/loyalty/redeem', 'set-2-redeem', spend);
  assert.equal(redeem.body.data.newBalance, 30);
  assert.deepEqual((await keyed('POST', '/loyalty/redeem', 'set-2-redeem', spend)).body, redeem.body);

  // The same key with other points on the same route is another request.
  assert.equal((await keyed('POST', '/loyalty/redeem', 'set-2-redeem', { ...spend, points: 5 })).status, 409);
  // The award of o-2 under its own key counts, once.
  assert.equal((await keyed('POST', '/loyalty/award-for-order/o-2', 'set-2-award')).body.data.newBalance, 35);
});

test('loyalty calls are refused for what the token\'s restaurant cannot vouch for', async (t) => {
  const { api, other, push, award, redeem } = await demo();
  t.after(() => api.close());
  await push([order('o-1', 'cust-1', 20), paid('o-1'), order('o-open', 'cust-1', 5), order('o-anon', null, 5), paid('o-anon')]);
  await award('o-1'); // 20 points for cust-1

  const cases = [
    ['award of an unknown order', () => award('nope'), 404],
    ['award of another restaurant\'s order', () => award('o-1', other), 404],
    ['award of an open order', () => award('o-open'), 409],
    ['award of an order without customer', () => award('o-anon'), 409],
    ['redeem for another customer', () => redeem({ customerId: 'cust-2', orderId: 'o-1', points: 5 }), 409],
    ['redeem of more than the balance', () => redeem({ customerId: 'cust-1', orderId: 'o-open', points: 21 }), 409],
    ['redeem of no points', () => redeem({ customerId: 'cust-1', orderId: 'o-1', points: 0 }), 400],
    ['redeem with points as text', () => redeem({ customerId: 'cust-1', orderId: 'o-1', points: '5' }), 400],
    ['redeem without order', () => redeem({ customerId: 'cust-1', points: 5 }), 400],
    ['redeem of an unknown order', () => redeem({ customerId: 'cust-1', orderId: 'x', points: 5 }), 404],
  ];
  for (const [name, call, status] of cases) assert.equal((await call()).status, status, name);
  assert.equal((await api.call('POST', '/loyalty/redeem', { body: { customerId: 'cust-1', orderId: 'o-1', points: 1 } })).status, 401);
  // Nothing was spent by the refusals.
  assert.equal((await redeem({ customerId: 'cust-1', orderId: 'o-1', points: 20 })).body.data.newBalance, 0);
});

// Sets the demo restaurant's programme as the web console would.
async function setConfig(api, body) {
  const res = await api.call('POST', '/control/loyalty/config', { body });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body.data;
}

async function controlled() {
  const api = await startServer({ seed: twoTenantSeed(), control: true });
  const as = {};
  for (const [role, pin] of Object.entries({ OWNER: '1111', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555' })) {
    as[role] = await signIn(api, pin, 'velmora-demo');
  }
  as.OTHER_OWNER = await signIn(api, '9090', 'other-place');
  const push = async (items) => {
    const res = await api.call('POST', '/sync/push', { token: as.CASHIER, body: { deviceId: 'pos-1', items } });
    assert.ok(res.body.data.every((r) => r.status === 'success'), JSON.stringify(res.body.data));
  };
  const customer = async (id) => {
    const res = await api.call('GET', `/customers?limit=200`, { token: as.OWNER });
    return res.body.data.items.find((c) => c.id === id);
  };
  return { api, as, push, customer };
}

test('the programme\'s settings: managers read them, the control route changes them, the features carry what a point is worth', async (t) => {
  const { api, as } = await controlled();
  t.after(() => api.close());
  const read = (token) => api.call('GET', '/loyalty/config', { token });

  const seeded = await read(as.OWNER);
  assert.equal(seeded.status, 200);
  assert.deepEqual(seeded.body.data, {
    enabled: true, autoAward: true, allowRedeem: true, earned: 1, tiers: { bronze: 0, silver: 100, gold: 500, platinum: 2000 },
  });
  for (const [role, status] of [['OWNER', 200], ['MANAGER', 200], ['CASHIER', 403], ['WAITER', 403], ['KITCHEN', 403]]) {
    assert.equal((await read(as[role])).status, status, role);
  }
  assert.equal((await api.call('GET', '/loyalty/config')).status, 401);
  assert.equal((await api.call('GET', '/crm/config', { token: as.OWNER })).status, 404);

  // The earning rate and what a point is worth when spent are two settings:
  // changing one leaves the other (ten points a manat, seeded).
  const worth = async () => (await api.call('GET', '/tenants/me/features', { token: as.CASHIER })).body.data.loyalty;
  assert.equal((await worth()).pointsPerManat, 10);
  await setConfig(api, { earned: 1.5, tiers: { silver: 150 }, allowRedeem: false });
  assert.deepEqual((await read(as.MANAGER)).body.data, {
    enabled: true, autoAward: true, allowRedeem: false, earned: 1.5, tiers: { bronze: 0, silver: 150, gold: 500, platinum: 2000 },
  });
  let features = await worth();
  assert.equal(features.pointsPerManat, 10);
  assert.equal(features.allowRedeem, false);
  await setConfig(api, { pointsPerManat: 20 });
  features = await worth();
  assert.equal(features.pointsPerManat, 20);
  assert.equal((await read(as.MANAGER)).body.data.earned, 1.5);
  // The other restaurant's programme is its own.
  assert.equal((await read(as.OTHER_OWNER)).body.data.enabled, false);

  const refused = [
    { earned: 0 }, { earned: '2' }, { pointsPerManat: 0 }, { pointsPerManat: '10' }, { enabled: 'yes' }, { tiers: [] }, { tiers: { gold: -1 } }, { tiers: { gold: '5' } },
  ];
  for (const body of refused) {
    assert.equal((await api.call('POST', '/control/loyalty/config', { body })).status, 400, JSON.stringify(body));
  }
  assert.equal((await api.call('POST', '/control/loyalty/config', { body: { tenantId: 'nope', earned: 2 } })).status, 404);
  assert.equal((await read(as.OWNER)).body.data.earned, 1.5, 'nothing refused was kept');
  assert.equal((await worth()).pointsPerManat, 20, 'nothing refused was kept');
});

test('points to the hundredth and tiers as the chips read, from the award to the customer list', async (t) => {
  const { api, as, push, customer } = await controlled();
  t.after(() => api.close());
  const award = (id) => api.call('POST', `/loyalty/award-for-order/${id}`, { token: as.CASHIER });
  const awards = [
    { total: 45, rate: 0.7, points: 31.5 },
    { total: 42.7, rate: 1.5, points: 64.05 },
    { total: 12.5, rate: 2, points: 25 },
    { total: 0.1, rate: 3, points: 0.3 },
    { total: 35.5, rate: 1, points: 35.5 },
  ];
  for (const [i, c] of awards.entries()) {
    await setConfig(api, { earned: c.rate });
    await push([order(`p-${i}`, `points-${i}`, c.total), paid(`p-${i}`)]);
    const res = await award(`p-${i}`);
    assert.equal(res.status, 200);
    assert.equal(res.body.data.pointsAwarded, c.points, `${c.total} × ${c.rate}`);
  }

  // The balances against the seeded thresholds 0, 100, 500, 2000.
  await setConfig(api, { earned: 1 });
  const tiers = [
    { balance: 99.99, tier: 'BRONZE' }, { balance: 100, tier: 'SILVER' }, { balance: 499.99, tier: 'SILVER' },
    { balance: 500, tier: 'GOLD' }, { balance: 2000, tier: 'PLATINUM' },
  ];
  for (const [i, c] of tiers.entries()) {
    await api.call('POST', '/customers', { token: as.CASHIER, body: { fullName: `Tier ${i}`, phone: `55500${i}` } });
    const made = (await api.call('GET', `/customers?q=${encodeURIComponent(`Tier ${i}`)}`, { token: as.OWNER })).body.data.items[0];
    await push([order(`t-${i}`, made.id, c.balance), paid(`t-${i}`)]);
    await award(`t-${i}`);
    const listed = await customer(made.id);
    assert.deepEqual([listed.loyaltyPoints, listed.tier, listed.visitsCount, listed.totalSpent], [c.balance, c.tier, 1, c.balance], String(c.balance));
  }
  await setConfig(api, { tiers: { bronze: 0, silver: 0, gold: 0, platinum: 0 } });
  assert.equal((await customer('cus_demo_tural')).tier, 'PLATINUM', 'every threshold 0');
});

test('the seeded loyalty customers, "q" and "limit", and one customer\'s paid orders newest first', async (t) => {
  const { api, as, push, customer } = await controlled();
  t.after(() => api.close());
  const kamran = await customer('cus_demo_kamran');
  assert.deepEqual([kamran.loyaltyPoints, kamran.tier, kamran.visitsCount, kamran.totalSpent], [95, 'BRONZE', 0, 0]);
  assert.equal((await customer('cus_demo_gunel')).tier, 'GOLD');

  const names = async (query) => (await api.call('GET', `/customers${query}`, { token: as.OWNER })).body.data.items.map((c) => c.fullName);
  assert.deepEqual(await names('?q=kamran'), ['Kamran Əliyev']);
  assert.deepEqual(await names('?q=%2B994%2055'), ['Günel Hüseynova']);
  assert.deepEqual(await names('?limit=2'), ['Kamran Əliyev', 'Günel Hüseynova']);
  assert.equal((await api.call('GET', '/customers?limit=201', { token: as.OWNER })).status, 400);
  assert.equal((await api.call('GET', '/customers?q=kamran', { token: as.OTHER_OWNER })).body.data.items.length, 0);

  const sale = (clientId, customerId, total) => ({
    clientId, entityType: 'order', operation: 'create',
    payload: {
      orderType: 'TAKEAWAY', tableId: null, customerId, subtotal: total, totalAmount: total, notes: null,
      items: [{ clientItemId: `${clientId}-l1`, productId: 'prd_water', quantity: total, discountPercent: 0.0, modifiers: [], notes: null }],
    },
  });
  await push([sale('k-1', 'cus_demo_kamran', 3), paid('k-1')]);
  await push([sale('k-2', 'cus_demo_kamran', 5), paid('k-2'), sale('k-open', 'cus_demo_kamran', 7), sale('g-1', 'cus_demo_gunel', 2), paid('g-1')]);
  const res = await api.call('GET', '/orders?customerId=cus_demo_kamran&status=PAID&limit=100', { token: as.OWNER });
  assert.equal(res.status, 200);
  const rows = res.body.data.items;
  assert.deepEqual(rows.map((o) => o.totalAmount), [5, 3]);
  for (const row of rows) {
    for (const key of ['id', 'orderNumber', 'openedAt', 'paidAt']) assert.equal(typeof row[key], 'string', key);
  }
  const one = await api.call('GET', '/orders?customerId=cus_demo_kamran&status=PAID&limit=1', { token: as.OWNER });
  assert.deepEqual(one.body.data.items.map((o) => o.totalAmount), [5]);
  assert.equal((await api.call('GET', '/orders?customerId=cus_demo_kamran&status=PAID', { token: as.OTHER_OWNER })).body.data.items.length, 0);
  for (const limit of ['0', 'x']) {
    assert.equal((await api.call('GET', `/orders?customerId=a&limit=${limit}`, { token: as.OWNER })).status, 400, limit);
  }
  const visited = await customer('cus_demo_kamran');
  assert.deepEqual([visited.visitsCount, visited.totalSpent], [2, 8]);
});
