'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

// 2026-03-10 14:00 in Baku (UTC+4, no daylight saving).
const NOW = Date.parse('2026-03-10T10:00:00Z');
const DAY = { from: '2026-03-10T00:00:00.000', to: '2026-03-10T23:59:59.999' };

async function reportsServer() {
  const api = await startServer({ control: true, now: () => NOW, seed: twoTenantSeed() });
  const signIn = async (pin, tenantSlug = 'velmora-demo') => {
    const login = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
    assert.equal(login.status, 200, `sign-in ${pin}`);
    return { token: login.body.data.tokens.accessToken, user: login.body.data.user };
  };
  const owner = await signIn('1111');
  const get = (path, token = owner.token) => api.call('GET', path, { token });
  const period = ({ from, to } = DAY) => `from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
  return { api, signIn, owner, get, period };
}

const line = (productId, quantity, unitPrice, extra = {}) => ({ productId, quantity, unitPrice, ...extra });

// Every case is an order book and the figures summed again here in qəpik.
const BOOKS = [
  {
    name: 'a cash-and-card split',
    orders: [{ status: 'PAID', items: [line('prd_plov', 2, 18.5)], payments: [{ method: 'CASH', amount: 20 }, { method: 'CARD', amount: 17 }] }],
  },
  {
    name: 'line and order discounts with a service charge and a tip',
    orders: [{
      status: 'PAID',
      items: [line('prd_kebab', 3, 12, { discountPercent: 10 }), line('prd_tea', 2, 1.5)],
      discountAmount: 2.4,
      serviceCharge: 3.55,
      tips: [{ amount: 5 }],
      payments: [{ method: 'CARD', amount: 36.55 }],
    }],
  },
  {
    name: 'a refund, a void and open orders',
    orders: [
      { status: 'PAID', items: [line('prd_dolma', 2, 9)], payments: [{ method: 'CASH', amount: 9 }, { method: 'CARD', amount: 9, refunded: true }] },
      { status: 'VOID', items: [line('prd_plov', 1, 18.5)] },
      { status: 'CANCELLED', items: [line('prd_tea', 1, 1.5)] },
      { status: 'OPEN', items: [line('prd_tea', 4, 1.5)] },
      { status: 'SERVED', items: [line('prd_ayran', 1, 2)] },
    ],
  },
  {
    name: 'VAT at 18 % and 0 %, half a unit, 30,000 x 0.10',
    orders: [
      { status: 'PAID', items: [line('prd_water', 3, 1), line('prd_tea', 0.5, 1.5)], payments: [{ method: 'CASH', amount: 3.75 }] },
      { status: 'PAID', items: [line('prd_tea', 30000, 0.1)], payments: [{ method: 'TRANSFER', amount: 3000 }] },
    ],
  },
  {
    name: 'a delivery with its fee',
    orders: [{ status: 'PAID', orderType: 'DELIVERY', items: [line('prd_kebab', 1, 12)], deliveryFee: 3, payments: [{ method: 'CASH', amount: 15 }] }],
  },
  {
    name: 'the day bounds to the millisecond',
    orders: [
      { status: 'PAID', openedAt: '2026-03-09T19:59:59.999Z', items: [line('prd_tea', 1, 1.5)], payments: [{ method: 'CASH', amount: 1.5 }], outside: true },
      { status: 'PAID', openedAt: '2026-03-09T20:00:00.000Z', items: [line('prd_ayran', 1, 2)], payments: [{ method: 'CASH', amount: 2 }] },
      { status: 'PAID', openedAt: '2026-03-10T19:59:59.999Z', items: [line('prd_kebab', 1, 12)], payments: [{ method: 'CARD', amount: 12 }] },
      { status: 'PAID', openedAt: '2026-03-10T20:00:00.000Z', items: [line('prd_plov', 1, 18.5)], payments: [{ method: 'CARD', amount: 18.5 }], outside: true },
    ],
  },
];

const q = (amount) => Math.round(amount * 100);

// The figures of the orders inside the day, from the lines as sent.
function expected(orders) {
  const inside = orders.filter((o) => !o.outside);
  const paid = inside.filter((o) => o.status === 'PAID');
  let revenue = 0;
  let discount = 0;
  let vat = 0;
  const payments = new Map();
  for (const order of paid) {
    let net = 0;
    let lineDiscounts = 0;
    let orderVat = 0;
    const rates = { prd_water: 0 };
    for (const l of order.items) {
      const gross = l.unitPrice * l.quantity;
      const after = gross * (1 - (l.discountPercent ?? 0) / 100);
      net += after;
      lineDiscounts += gross - after;
      const rate = rates[l.productId] ?? 18;
      orderVat += (after * rate) / (100 + rate);
    }
    const total = net + (order.serviceCharge ?? 0) - (order.discountAmount ?? 0) + (order.deliveryFee ?? 0);
    const refunds = (order.payments ?? []).filter((p) => p.refunded).reduce((s, p) => s + q(p.amount), 0);
    revenue += q(total) - refunds;
    discount += q(lineDiscounts + (order.discountAmount ?? 0));
    vat += q(orderVat);
    for (const p of order.payments ?? []) {
      if (p.refunded) continue;
      payments.set(p.method, (payments.get(p.method) ?? 0) + q(p.amount));
    }
  }
  return {
    summary: {
      totalOrders: inside.length,
      paidOrders: paid.length,
      voidOrders: inside.filter((o) => o.status === 'VOID' || o.status === 'CANCELLED').length,
      openOrders: inside.filter((o) => ['OPEN', 'PREPARING', 'READY', 'SERVED'].includes(o.status)).length,
      totalRevenue: revenue / 100,
      avgTicket: paid.length ? Math.round(revenue / paid.length) / 100 : 0,
      totalDiscount: discount / 100,
      totalVat: vat / 100,
    },
    payments,
    revenue,
  };
}

test('the figures of a day add up to the orders, in whole qəpik', async (t) => {
  for (const book of BOOKS) {
    await t.test(book.name, async () => {
      const { api, owner, get, period } = await reportsServer();
      try {
        const orders = book.orders.map(({ outside, ...o }) => ({ openedAt: '2026-03-10T06:00:00Z', ...o, createdById: owner.user.id }));
        const made = await api.call('POST', '/control/orders', { body: orders });
        assert.equal(made.status, 200);
        const want = expected(book.orders);

        const dashboard = await get(`/reports/dashboard?${period()}`);
        assert.equal(dashboard.status, 200);
        assert.deepEqual(dashboard.body.data, want.summary);
        const s = dashboard.body.data;
        assert.equal(s.paidOrders + s.voidOrders + s.openOrders, s.totalOrders);

        const payments = (await get(`/reports/payment-breakdown?${period()}`)).body.data;
        assert.deepEqual(new Map(payments.map((p) => [p.method, q(p.amount)])), want.payments);
        if (!book.orders.some((o) => (o.payments ?? []).some((p) => p.refunded))) {
          assert.equal(payments.reduce((sum, p) => sum + q(p.amount), 0), want.revenue, 'payments sum to revenue');
        }

        const products = (await get(`/reports/top-products?limit=100&${period()}`)).body.data;
        const inside = book.orders.filter((o) => !o.outside && o.status === 'PAID');
        const orderDiscounts = inside.reduce((sum, o) => sum + q(o.discountAmount ?? 0), 0);
        const charges = inside.reduce((sum, o) => sum + q(o.serviceCharge ?? 0) + q(o.deliveryFee ?? 0), 0);
        const refunds = inside.flatMap((o) => o.payments ?? []).filter((p) => p.refunded).reduce((sum, p) => sum + q(p.amount), 0);
        const lines = products.reduce((sum, p) => sum + q(p.revenue), 0);
        assert.equal(lines - orderDiscounts + charges - refunds, want.revenue, 'products less order discounts plus charges');

        const z = (await get('/reports/z-report/2026-03-10')).body.data;
        assert.deepEqual(z.summary, want.summary);
        assert.equal(z.orderTypes.reduce((sum, e) => sum + q(e.amount), 0), want.revenue, 'Z types sum to revenue');
        assert.deepEqual(z.paymentBreakdown, payments);

        const staff = (await get(`/reports/staff-performance?${period()}`)).body.data;
        const mine = staff.find((row) => row.id === owner.user.id);
        assert.equal(mine.ordersCount, want.summary.paidOrders);
        assert.equal(q(mine.totalRevenue), want.revenue);
      } finally {
        await api.close();
      }
    });
  }
});

test('reports are the managers\', risky operations the owners\', each of its own restaurant', async (t) => {
  const { api, signIn, get, period } = await reportsServer();
  t.after(() => api.close());
  await api.call('POST', '/control/orders', { body: [{ status: 'PAID', openedAt: '2026-03-10T06:00:00Z', items: [line('prd_tea', 2, 1.5)], payments: [{ method: 'CASH', amount: 3 }] }] });
  const manager = await signIn('2222');
  const cashier = await signIn('3333');
  const other = await signIn('9090', 'other-place');
  const cases = [
    ['manager reads the dashboard', `/reports/dashboard?${period()}`, manager.token, 200],
    ['cashier', `/reports/dashboard?${period()}`, cashier.token, 403],
    ['cashier, Z-report', '/reports/z-report/2026-03-10', cashier.token, 403],
    ['cashier, print', `/reports/print?${period()}`, cashier.token, 403],
    ['manager, risky operations', `/orders/item-deletions?${period()}`, manager.token, 403],
    ['owner, risky operations', `/orders/item-deletions?${period()}`, undefined, 200],
    ['no token', `/reports/dashboard?${period()}`, null, 401],
  ];
  for (const [name, path, token, status] of cases) {
    const answer = token === null ? await api.call('GET', path) : await get(path, token);
    assert.equal(answer.status, status, name);
  }
  const theirs = await get(`/reports/dashboard?${period()}`, other.token);
  assert.equal(theirs.body.data.totalOrders, 0, 'another restaurant sees none of these orders');
  assert.equal((await get(`/reports/dashboard?${period()}`, manager.token)).body.data.totalRevenue, 3);
});

test('bounds and dates that cannot be read, or lie ahead, are refused', async (t) => {
  const { api, get } = await reportsServer();
  t.after(() => api.close());
  const cases = [
    '/reports/dashboard?to=2026-03-10T23:59:59.999',
    '/reports/dashboard?from=yesterday&to=2026-03-10T23:59:59.999',
    '/reports/dashboard?from=2026-13-01T00:00:00.000&to=2026-03-10T23:59:59.999',
    '/reports/dashboard?from=2026-02-30T00:00:00.000&to=2026-03-10T23:59:59.999',
    '/reports/dashboard?from=2026-03-11T00:00:00.000&to=2026-03-10T23:59:59.999',
    '/reports/dashboard?from=2026-03-10T00:00:00.000&from=2026-03-09T00:00:00.000&to=2026-03-10T23:59:59.999',
    '/reports/top-products?limit=0&from=2026-03-10T00:00:00.000&to=2026-03-10T23:59:59.999',
    '/reports/z-report/2026-3-10',
    '/reports/z-report/2026-02-29',
    '/reports/z-report/2026-03-11',
    '/orders/item-deletions?from=2026-03-10&to=2026-03-10T23:59:59.999',
  ];
  for (const path of cases) assert.equal((await get(path)).status, 400, path);
  assert.equal((await get('/reports/z-report/2026-03-10')).status, 200);
  assert.equal((await get('/reports/dashboard?from=2026-03-10T00:00:00.000&to=2026-03-10T14:07:31.250481')).status, 200);
});

test('the A4 page carries the rule and escapes the names; risky rows of the period', async (t) => {
  const { api, get, period } = await reportsServer();
  t.after(() => api.close());
  await api.call('POST', '/control/orders', {
    body: [{ status: 'PAID', openedAt: '2026-03-10T06:00:00Z', items: [line('prd_tea', 1, 1.5, { productName: '<script>x</script>' })], payments: [{ method: 'CASH', amount: 1.5 }] }],
  });
  const res = await fetch(`${api.baseUrl}/reports/print?${period()}`, { headers: { Authorization: `Bearer ${(await reportsOwnerToken(api))}` } });
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /^text\/html/);
  const html = await res.text();
  assert.ok(html.includes('<hr class="rule">'));
  assert.ok(!html.includes('<script>'));
  assert.ok(html.includes('&#60;script&#62;x&#60;&#47;script&#62;'));

  await api.call('POST', '/control/risky', {
    body: {
      rows: [
        { type: 'PRICE_CHANGE', createdAt: '2026-03-10T08:00:00Z', productName: 'Çay', actorName: 'Aysel', totalAmount: '4' },
        { type: 'NAME_CHANGE', createdAt: '2026-03-08T08:00:00Z', productName: 'Köhnə' },
        'not a row',
      ],
    },
  });
  const rows = (await get(`/orders/item-deletions?${period()}`)).body.data;
  assert.deepEqual(rows.map((r) => (typeof r === 'object' ? r.type : r)), ['PRICE_CHANGE', 'not a row']);
});

async function reportsOwnerToken(api) {
  const login = await api.call('POST', '/auth/login', { body: { pin: '1111', tenantSlug: 'velmora-demo' } });
  return login.body.data.tokens.accessToken;
}

test('a list of orders is made whole or not at all', async (t) => {
  const { api, get, period } = await reportsServer();
  t.after(() => api.close());
  const refused = await api.call('POST', '/control/orders', {
    body: [{ status: 'PAID', openedAt: '2026-03-10T06:00:00Z', items: [line('prd_tea', 1, 1.5)] }, { openedAt: '10 March' }],
  });
  assert.equal(refused.status, 400);
  assert.equal((await get(`/reports/dashboard?${period()}`)).body.data.totalOrders, 0);
});

test('staff presence comes from the sessions, signed in and out, within the period', async (t) => {
  let clock = Date.parse('2026-03-10T05:00:00Z'); // 09:00 in Baku
  const api = await startServer({ control: true, now: () => clock, accessTtlSeconds: 24 * 3600 });
  t.after(() => api.close());
  const signIn = async (pin) => (await api.call('POST', '/auth/login', { body: { pin, tenantSlug: 'velmora-demo' } })).body.data;
  const cashier = await signIn('3333');
  const owner = await signIn('1111');
  clock += 90 * 60000;
  assert.equal((await api.call('POST', '/auth/logout', { token: cashier.tokens.accessToken, body: {} })).status, 200);
  clock += 30 * 60000;
  const period = `from=${encodeURIComponent(DAY.from)}&to=${encodeURIComponent(DAY.to)}`;
  const rows = (await api.call('GET', `/reports/staff-performance?${period}`, { token: owner.tokens.accessToken })).body.data;
  const byId = new Map(rows.map((r) => [r.id, r]));
  const left = byId.get(cashier.user.id);
  assert.equal(left.activeMinutes, 90);
  assert.equal(left.currentlyOnline, false);
  assert.equal(left.firstLoginAt, '2026-03-10T05:00:00.000Z');
  assert.equal(left.lastLogoutAt, '2026-03-10T06:30:00.000Z');
  const still = byId.get(owner.user.id);
  assert.equal(still.activeMinutes, 120);
  assert.equal(still.currentlyOnline, true);
  assert.equal(still.lastLogoutAt, null);
});

// Each case signs the cashier in and out at the given minutes after 09:00 in
// Baku (a sign-in per label, on as many terminals), then reads her active time.
const OVERLAPS = [
  { name: 'two terminals at once count the time once', steps: [[0, 'in', 'a'], [30, 'in', 'b'], [60, 'out', 'a'], [90, 'out', 'b']], at: 120, minutes: 90 },
  { name: 'a short session inside a long one adds nothing', steps: [[0, 'in', 'a'], [30, 'in', 'b'], [42, 'out', 'b'], [120, 'out', 'a']], at: 150, minutes: 120 },
  { name: 'sessions apart are added', steps: [[0, 'in', 'a'], [30, 'out', 'a'], [60, 'in', 'b'], [72, 'out', 'b']], at: 90, minutes: 42 },
  { name: 'one ending as the next begins', steps: [[0, 'in', 'a'], [30, 'in', 'b'], [30, 'out', 'a'], [45, 'out', 'b']], at: 60, minutes: 45 },
  { name: 'sessions left open while signing in again', steps: [[0, 'in', 'a'], [4, 'in', 'b'], [8, 'in', 'c'], [12, 'out', 'c']], at: 12, minutes: 12 },
];

for (const { name, steps, at, minutes } of OVERLAPS) {
  test(`staff presence: ${name}`, async (t) => {
    const start = Date.parse('2026-03-10T05:00:00Z');
    let clock = start;
    const api = await startServer({ control: true, now: () => clock, accessTtlSeconds: 24 * 3600 });
    t.after(() => api.close());
    const signIn = async (pin) => (await api.call('POST', '/auth/login', { body: { pin, tenantSlug: 'velmora-demo' } })).body.data;
    const sessions = new Map();
    let cashierId = null;
    for (const [minute, action, label] of steps) {
      clock = start + minute * 60000;
      if (action === 'in') {
        const signedIn = await signIn('3333');
        cashierId = signedIn.user.id;
        sessions.set(label, signedIn.tokens.accessToken);
      } else {
        assert.equal((await api.call('POST', '/auth/logout', { token: sessions.get(label), body: {} })).status, 200);
      }
    }
    clock = start + at * 60000;
    const owner = await signIn('1111');
    const period = `from=${encodeURIComponent(DAY.from)}&to=${encodeURIComponent(DAY.to)}`;
    const rows = (await api.call('GET', `/reports/staff-performance?${period}`, { token: owner.tokens.accessToken })).body.data;
    assert.equal(rows.find((r) => r.id === cashierId).activeMinutes, minutes);
  });
}
