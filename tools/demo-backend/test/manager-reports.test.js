'use strict';

// The restaurant's day is the server's: these cases run at UTC+4.
process.env.TZ = 'Asia/Baku';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

const EVENT = {
  deviceId: 'pos-1',
  deviceName: 'Kassa 1',
  station: 'Bar',
  printerTarget: 'network:10.0.0.7',
  trigger: 'LOCAL_SEND',
  docType: 'KOT',
};

// Two restaurants with every role, on a clock the cases move.
async function session(t) {
  const seed = twoTenantSeed();
  seed.tenants[0].users.push(
    { id: 'usr_admin', email: 'admin@demo.test', fullName: 'Admin', role: 'ADMIN', pin: '6161' },
    { id: 'usr_super', email: 'super@demo.test', fullName: 'Super', role: 'SUPER_ADMIN', pin: '7171' },
  );
  const clock = { ms: Date.parse('2026-03-12T18:00:00.000Z') };
  const api = await startServer({ seed, control: true, now: () => clock.ms, accessTtlSeconds: 7 * 86400 });
  t.after(() => api.close());
  const tokens = {};
  for (const [role, pin] of Object.entries({ OWNER: '1111', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555', ADMIN: '6161', SUPER_ADMIN: '7171', OTHER: '9090' })) {
    const tenantSlug = role === 'OTHER' ? 'other-place' : 'velmora-demo';
    const login = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
    assert.equal(login.status, 200, role);
    tokens[role] = login.body.data.tokens.accessToken;
  }
  const at = (iso) => {
    clock.ms = Date.parse(iso);
  };
  return { api, tokens, at };
}

test('print events and the day overview are for the managing roles only', async (t) => {
  const { api, tokens } = await session(t);
  const paths = ['/print-events?from=2026-03-12T20:00:00.000Z', '/manager/dashboard/overview?period=today'];
  const cases = [
    ['OWNER', 200],
    ['MANAGER', 200],
    ['ADMIN', 200],
    ['SUPER_ADMIN', 200],
    ['CASHIER', 403],
    ['WAITER', 403],
    ['KITCHEN', 403],
    [null, 401],
  ];
  for (const path of paths) {
    for (const [role, status] of cases) {
      const res = await api.call('GET', path, { token: role && tokens[role] });
      assert.equal(res.status, status, `${path} as ${role}`);
    }
  }
});

test('print events since a moment, newest first, each restaurant its own', async (t) => {
  const { api, tokens, at } = await session(t);
  const post = (token, body) => api.call('POST', '/print-events', { token, body });
  // Local midnight of the 13th at UTC+4 is 20:00 on the 12th in UTC.
  at('2026-03-12T19:59:59.999Z');
  assert.equal((await post(tokens.CASHIER, { ...EVENT, orderId: 'late' })).status, 201);
  at('2026-03-12T20:00:00.000Z');
  assert.equal((await post(tokens.CASHIER, { ...EVENT, orderId: 'first' })).status, 201);
  at('2026-03-13T08:00:00.000Z');
  assert.equal((await post(tokens.CASHIER, { ...EVENT, orderId: 'second' })).status, 201);
  assert.equal((await post(tokens.OTHER, { ...EVENT, orderId: 'elsewhere' })).status, 201);

  const read = async (query, token = tokens.MANAGER) => {
    const res = await api.call('GET', `/print-events?${query}`, { token, headers: { 'X-Tenant-Id': 'tnt_other_0002' } });
    assert.equal(res.status, 200, query);
    return res.body.data.map((e) => e.orderId);
  };
  assert.deepEqual(await read('from=2026-03-12T20:00:00.000Z'), ['second', 'first']);
  assert.deepEqual(await read('from=2026-03-13T00:00:00%2B04:00'), ['second', 'first'], 'an offset instead of Z');
  assert.deepEqual(await read('from=2026-03-12T20:00:00.000Z&limit=1'), ['second']);
  assert.deepEqual(await read('from=2026-03-12T00:00:00.000Z&limit=500'), ['second', 'first', 'late']);
  assert.deepEqual(await read('from=2026-03-12T20:00:00.000Z', tokens.OTHER), ['elsewhere']);
});

test('print events refuse a missing or unreadable moment and a limit outside 1 to 500', async (t) => {
  const { api, tokens } = await session(t);
  const from = 'from=2026-03-12T20:00:00.000Z';
  for (const query of ['', 'limit=5', 'from=', 'from=yesterday', 'from=2026-03-12', 'from=2026-13-12T20:00:00Z', 'from=2026-03-12T20:00:00', `${from}&limit=0`, `${from}&limit=501`, `${from}&limit=-1`, `${from}&limit=1.5`, `${from}&limit=x`]) {
    const res = await api.call('GET', `/print-events?${query}`, { token: tokens.OWNER });
    assert.equal(res.status, 400, query);
  }
});

test('the day overview counts the restaurant\'s own orders paid since local midnight', async (t) => {
  const { api, tokens, at } = await session(t);
  const make = async (body) => {
    const res = await api.call('POST', '/control/orders', { body });
    assert.equal(res.status, 200);
    // The overview notes what was paid at this moment.
    assert.equal((await api.call('GET', '/manager/dashboard/overview?period=today', { token: tokens.OWNER })).status, 200);
    return res.body.data;
  };
  const kebab = (quantity) => [{ productId: 'prd_kebab', quantity, unitPrice: 12 }];
  at('2026-03-12T19:59:00.000Z'); // 23:59 of the 12th here: yesterday
  await make({ status: 'PAID', items: kebab(5), payments: [{ method: 'CASH', amount: 60 }] });
  at('2026-03-12T20:01:00.000Z');
  await make({ status: 'PAID', items: kebab(2), payments: [{ method: 'CASH', amount: 24 }] });
  await make({ status: 'PAID', items: kebab(1), payments: [{ method: 'CARD', amount: 2 }, { method: 'CASH', amount: 10 }] });
  await make({ status: 'VOID', items: kebab(1) });
  await make({ status: 'OPEN', items: kebab(3) });
  await make({ tenantId: 'tnt_other_0002', status: 'PAID', items: kebab(4), payments: [{ method: 'CASH', amount: 48 }] });
  at('2026-03-13T10:00:00.000Z');

  const res = await api.call('GET', '/manager/dashboard/overview?period=today', { token: tokens.MANAGER, headers: { 'X-Tenant-Id': 'tnt_other_0002' } });
  assert.equal(res.status, 200);
  assert.equal(res.body.data.from, '2026-03-12T20:00:00.000Z');
  assert.deepEqual(res.body.data.counts, { paidOrders: 2, voidOrders: 1 });
  assert.deepEqual(res.body.data.metrics, {
    sales: 36,
    averageCheck: 18,
    cashPaid: 34,
    cardPaid: 2,
    discountTotal: 0,
    refundsTotal: 0,
    expensesTotal: 0,
    grossProfit: 36,
  });
  const other = await api.call('GET', '/manager/dashboard/overview?period=today', { token: tokens.OTHER });
  assert.deepEqual(other.body.data.counts, { paidOrders: 1, voidOrders: 0 });
  assert.equal(other.body.data.metrics.sales, 48);

  for (const query of ['', 'period=', 'period=week', 'period=TODAY', 'period=today&period=week']) {
    assert.equal((await api.call('GET', `/manager/dashboard/overview?${query}`, { token: tokens.OWNER })).status, 400, query);
  }
});
