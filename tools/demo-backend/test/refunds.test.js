'use strict';

// A refund reopens a paid order on the server, once per payment, and the
// reports count what was kept.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin) {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug: 'velmora-demo' } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const item = (clientId, entityType, operation, payload) => ({ clientId, entityType, operation, payload });
const TAKEAWAY = {
  orderType: 'TAKEAWAY', tableId: null, notes: null,
  items: [{ clientItemId: 'l-1', productId: 'prd_kebab', quantity: 2.0, discountPercent: 0.0, modifiers: [], notes: null }],
};
// Today in the restaurant's time zone, as the Z-report names its day.
const today = () => new Intl.DateTimeFormat('en-CA', { timeZone: process.env.VELMORA_DEMO_TZ || 'Asia/Baku' }).format(new Date());

async function demo(t) {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const cashier = await signIn(api, '3333');
  const manager = await signIn(api, '2222');
  const push = async (items) => {
    const res = await api.call('POST', '/sync/push', { token: cashier, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.data.map((r) => r.status), items.map(() => 'success'), JSON.stringify(res.body.data));
  };
  const order = async (id) => (await api.call('GET', `/orders/${id}`, { token: manager })).body.data;
  const refund = (id, key) => api.call('POST', `/payments/${id}/refund`, {
    token: manager, body: { reason: 'wrong dish' }, headers: key ? { 'Idempotency-Key': key } : {},
  });
  const figures = async () => {
    const day = (await api.call('GET', `/reports/z-report/${today()}`, { token: manager })).body.data;
    const overview = (await api.call('GET', '/manager/dashboard/overview?period=today', { token: manager })).body.data;
    const from = `${today()}T00:00:00`;
    const to = `${today()}T23:59:59`;
    const top = (await api.call('GET', `/reports/top-products?from=${from}&to=${to}`, { token: manager })).body.data;
    return {
      paidOrders: day.summary.paidOrders,
      openOrders: day.summary.openOrders,
      revenue: day.summary.totalRevenue,
      payments: day.paymentBreakdown.map((p) => [p.method, p.count, p.amount]),
      topQuantity: top.reduce((sum, p) => sum + p.quantity, 0),
      sales: overview.metrics.sales,
      cashPaid: overview.metrics.cashPaid,
      refundsTotal: overview.metrics.refundsTotal,
      grossProfit: overview.metrics.grossProfit,
    };
  };
  return { api, push, order, refund, figures };
}

test('a refunded take-away is open again, refunded once, and out of the sales until paid again', async (t) => {
  const { api, push, order, refund, figures } = await demo(t);
  await push([item('o-1', 'order', 'create', TAKEAWAY)]);
  const total = (await order('o-1')).totalAmount;
  await push([
    item('pay-1', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: total, reference: null, notes: null }),
    item('o-1', 'order_status', 'update', { status: 'PAID' }),
  ]);
  const sold = { paidOrders: 1, openOrders: 0, revenue: total, payments: [['CASH', 1, total]], topQuantity: 2, sales: total, cashPaid: total, refundsTotal: 0, grossProfit: total };
  assert.deepEqual(await figures(), sold);

  const first = await refund('pay-1', 'key-1');
  assert.equal(first.status, 200);
  const reopened = await order('o-1');
  assert.deepEqual([reopened.status, reopened.paidAmount], ['SERVED', 0]);
  const open = (await api.call('GET', '/orders/open', { token: (await signIn(api, '3333')) })).body.data;
  assert.deepEqual(open.map((o) => o.clientOrderId), ['o-1'], 'on every terminal\'s board');

  // The same request again (its answer was lost) is answered as before; any
  // other refund of the payment is refused and changes nothing.
  const replayed = await refund('pay-1', 'key-1');
  assert.deepEqual([replayed.status, replayed.body], [200, first.body]);
  for (const key of ['key-2', null]) assert.equal((await refund('pay-1', key)).status, 409, `key ${key}`);
  assert.equal((await refund(reopened.payments[0].id, 'key-3')).status, 409, 'by the server\'s id');
  assert.equal((await order('o-1')).paidAmount, 0);

  const refunded = { paidOrders: 0, openOrders: 1, revenue: 0, payments: [], topQuantity: 0, sales: 0, cashPaid: 0, refundsTotal: total, grossProfit: 0 };
  assert.deepEqual(await figures(), refunded);

  // Paid again by card: one sale, of the new payment only.
  await push([
    item('pay-2', 'payment', 'create', { orderId: 'o-1', method: 'CARD', amount: total, reference: null, notes: null }),
    { ...item('o-1', 'order_status', 'update', { status: 'PAID' }), timestamp: new Date().toISOString() },
  ]);
  assert.deepEqual(await figures(), { ...sold, payments: [['CARD', 1, total]], cashPaid: 0, refundsTotal: total });
});

test('a refund reopens only a paid order its kept payments no longer cover', async (t) => {
  const { push, order, refund } = await demo(t);
  await push([item('o-1', 'order', 'create', TAKEAWAY)]);
  const total = (await order('o-1')).totalAmount;
  const cases = [
    { name: 'the only payment', payments: [total], status: 'PAID', refunded: [0], after: 'SERVED', paid: 0 },
    { name: 'one of two', payments: [total / 2, total / 2], status: 'PAID', refunded: [1], after: 'SERVED', paid: total / 2 },
    { name: 'a payment beyond the total', payments: [total, 5], status: 'PAID', refunded: [1], after: 'PAID', paid: total },
    { name: 'part of an open bill', payments: [total / 2], status: 'OPEN', refunded: [0], after: 'OPEN', paid: 0 },
  ];
  for (const [n, c] of cases.entries()) {
    const id = `o-${n + 2}`;
    const payments = c.payments.map((amount, i) => item(`${id}-pay-${i}`, 'payment', 'create', { orderId: id, method: 'CASH', amount }));
    await push([item(id, 'order', 'create', TAKEAWAY), ...payments, item(id, 'order_status', 'update', { status: c.status })]);
    for (const i of c.refunded) assert.equal((await refund(`${id}-pay-${i}`)).status, 200, c.name);
    const stored = await order(id);
    assert.deepEqual([stored.status, stored.paidAmount], [c.after, c.paid], c.name);
  }
});
