'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug) {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

function item(clientId, entityType, operation, payload) {
  return { clientId, entityType, operation, payload };
}

const ORDER = {
  orderType: 'DINE_IN', tableId: null, subtotal: 30.0, totalAmount: 30.0, notes: null,
  items: [{ clientItemId: 'l-1', productId: 'prd_kebab', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null }],
};

async function demo() {
  const api = await startServer({ seed: twoTenantSeed() });
  const token = await signIn(api, '3333', 'velmora-demo');
  const other = await signIn(api, '9090', 'other-place');
  const push = async (items, as = token) => {
    const res = await api.call('POST', '/sync/push', { token: as, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const order = async (id, as = token) => (await api.call('GET', `/orders/${id}`, { token: as })).body.data;
  return { api, token, other, push, order };
}

test('a payment and a tip pushed again are applied once, in the token\'s restaurant', async (t) => {
  const { api, other, push, order } = await demo();
  t.after(() => api.close());
  const payment = item('pay-1', 'payment', 'create', {
    orderId: 'o-1', method: 'CASH', amount: 20.0, reference: null, notes: null, tenantId: 'tnt_other_0002',
  });
  const tip = item('tip-o-1-5', 'tip', 'create', {
    orderId: 'o-1', tenantId: 'tnt_other_0002',
    splits: [{ recipientId: 'usr_demo_waiter', amount: 1.5, paymentMethod: 'CASH' },
      { recipientId: 'usr_demo_cashier', amount: 1.5, paymentMethod: 'CASH' }],
  });
  await push([item('o-1', 'order', 'create', ORDER), payment, tip]);
  // The answer was lost and the terminal sends both again, once in the same push.
  const again = await push([payment, tip, payment]);
  assert.deepEqual(again.map((r) => r.status), ['success', 'success', 'success']);

  const stored = await order('o-1');
  assert.deepEqual(stored.payments.map((p) => [p.clientPaymentId, p.method, p.amount]), [['pay-1', 'CASH', 20]]);
  assert.equal(stored.paidAmount, 20);
  assert.equal(stored.tips.length, 1);
  assert.deepEqual(stored.tips[0].splits.map((s) => s.recipientId), ['usr_demo_waiter', 'usr_demo_cashier']);
  assert.equal(stored.tipAmount, 3);
  // The body's tenant is ignored: the other restaurant knows nothing of it.
  assert.equal((await api.call('GET', '/orders/o-1', { token: other })).status, 404);
});

test('refunds find a payment by either id, once, and only in the token\'s restaurant', async (t) => {
  const { api, token, other, push, order } = await demo();
  t.after(() => api.close());
  await push([
    item('o-1', 'order', 'create', ORDER),
    item('pay-1', 'payment', 'create', { orderId: 'o-1', method: 'CARD', amount: 10.0 }),
    item('pay-2', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 20.0 }),
  ]);
  const serverPaymentId = (await order('o-1')).payments[1].id;
  const manager = await signIn(api, '2222', 'velmora-demo');
  const refund = (id, body = { reason: 'wrong table' }, as = manager) =>
    api.call('POST', `/payments/${encodeURIComponent(id)}/refund`, { token: as, body });

  const cases = [
    { name: 'a cashier', id: 'pay-1', as: token, status: 403 },
    { name: 'a waiter', id: 'pay-1', as: await signIn(api, '4444', 'velmora-demo'), status: 403 },
    { name: 'unknown payment', id: 'pay-9', status: 404 },
    { name: 'another restaurant\'s payment', id: 'pay-1', as: other, status: 404 },
    { name: 'an id with a slash', id: 'pay-1/refund', status: 404 },
    { name: 'a reason that is not text', id: 'pay-1', body: { reason: 5 }, status: 400 },
    { name: 'no token', id: 'pay-1', as: null, status: 401 },
  ];
  for (const c of cases) {
    const res = await refund(c.id, c.body, c.as === undefined ? manager : c.as);
    assert.equal(res.status, c.status, c.name);
  }
  assert.equal((await order('o-1')).paidAmount, 30, 'nothing refunded by the refusals');

  const byClientId = await refund('pay-1');
  assert.equal(byClientId.status, 200);
  assert.equal(byClientId.body.data.refundReason, 'wrong table');
  const byServerId = await refund(serverPaymentId, {});
  assert.equal(byServerId.status, 200);
  assert.equal((await order('o-1')).paidAmount, 0);
  // Asked again, by either id: a payment is refunded once.
  for (const id of ['pay-1', serverPaymentId]) {
    const repeated = await refund(id, { reason: 'other' });
    assert.equal(repeated.status, 409, id);
  }
  const stored = await order('o-1');
  assert.equal(stored.paidAmount, 0);
  assert.equal(stored.payments[0].refundReason, 'wrong table');
});

test('the staff list is the token\'s restaurant\'s', async (t) => {
  const { api, token, other } = await demo();
  t.after(() => api.close());
  const staff = await api.call('GET', '/hr/employees', { token });
  assert.equal(staff.status, 200);
  assert.deepEqual(staff.body.data.map((u) => [u.fullName, u.role, u.isActive]), [
    ['Aysel Owner', 'OWNER', true], ['Murad Manager', 'MANAGER', true], ['Leyla Cashier', 'CASHIER', true],
    ['Orxan Waiter', 'WAITER', true], ['Nigar Kitchen', 'KITCHEN', true],
  ]);
  for (const u of staff.body.data) {
    assert.equal(u.pin, undefined);
    assert.equal(u.password, undefined);
  }
  const theirs = await api.call('GET', '/hr/employees', { token: other });
  assert.deepEqual(theirs.body.data.map((u) => u.id), ['usr_other_owner', 'usr_other_cashier']);
  assert.equal((await api.call('GET', '/hr/employees')).status, 401);
});
