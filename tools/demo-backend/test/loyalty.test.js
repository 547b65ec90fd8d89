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
  assert.equal(first.body.data.pointsAwarded, 42);
  assert.equal(first.body.data.newBalance, 42);
  // A replay after a lost answer gets the same answer; the balance stays.
  assert.deepEqual((await award('o-1')).body, first.body);

  await push([order('o-2', 'cust-1', 10), paid('o-2')]);
  const spent = await redeem({ customerId: 'cust-1', orderId: 'o-2', points: 30 });
  assert.equal(spent.status, 200);
  assert.equal(spent.body.data.newBalance, 12);
  assert.deepEqual((await redeem({ customerId: 'cust-1', orderId: 'o-2', points: 30 })).body, spent.body);
  assert.equal((await award('o-2')).body.data.newBalance, 22);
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
