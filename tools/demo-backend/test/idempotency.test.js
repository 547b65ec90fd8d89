'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startServer, twoTenantSeed } = require('./helpers');

async function demo(t, options = {}) {
  const api = await startServer({ seed: twoTenantSeed(), ...options });
  t.after(() => api.close());
  const tokenOf = async (pin, tenantSlug = pin === '9090' ? 'other-place' : 'velmora-demo') =>
    (await api.call('POST', '/auth/login', { body: { pin, tenantSlug } })).body.data.tokens.accessToken;
  const tokens = { owner: await tokenOf('1111'), manager: await tokenOf('2222'), cashier: await tokenOf('3333'), other: await tokenOf('9090') };
  const keyed = (method, path, key, body, token = tokens.owner) =>
    api.call(method, path, { token, body, headers: { 'Idempotency-Key': key } });
  return { api, tokens, keyed };
}

// The writes a till makes that must not double, each with what it changes and
// how to count that effect. `setup` readies what the write needs.
const WRITES = [
  {
    name: 'customer create',
    path: '/customers',
    body: { fullName: 'Aysel Məmmədova', phone: '0501234567' },
    other: { fullName: 'Aysel Məmmədova', phone: '0507654321' },
    effect: async ({ api, tokens }) => (await api.call('GET', '/customers?search=Aysel', { token: tokens.owner })).body.data.items.length,
  },
  {
    name: 'staff create',
    path: '/hr/employees',
    body: { fullName: 'Kamran Host', email: 'kamran@velmora-demo.test', role: 'RECEPTION', pin: '0420', password: 'door-1', canAcceptPayment: false },
    other: { fullName: 'Kamran Host', email: 'kamran2@velmora-demo.test', role: 'RECEPTION', pin: '0421', password: 'door-1', canAcceptPayment: false },
    effect: async ({ api, tokens }) =>
      (await api.call('GET', '/hr/employees', { token: tokens.owner })).body.data.filter((e) => e.fullName === 'Kamran Host').length,
  },
  {
    name: 'sales channel create',
    path: '/menu/sales-channels',
    body: { name: 'Kuryer', requiresAddress: true, isActive: false },
    other: { name: 'Kuryer', requiresAddress: false, isActive: false },
    effect: async ({ api, tokens }) =>
      (await api.call('GET', '/menu/sales-channels?includeInactive=1', { token: tokens.owner })).body.data.filter((c) => c.name === 'Kuryer').length,
  },
  {
    name: 'stock movement',
    path: '/inventory/stock/movements',
    body: { productId: 'stk_milk', type: 'PURCHASE', quantity: 10, unitCost: 1.2, occurredAt: '2026-01-05T10:00:00.000Z' },
    other: { productId: 'stk_milk', type: 'PURCHASE', quantity: 11, unitCost: 1.2, occurredAt: '2026-01-05T10:00:00.000Z' },
    effect: async ({ api, tokens }) => (await api.call('GET', '/inventory/stock/movements', { token: tokens.owner })).body.data.length,
  },
  {
    name: 'table freeing',
    path: '/orders/o-free/free-table',
    setup: async ({ api, tokens }) => {
      const order = {
        orderType: 'DINE_IN', tableId: 'tbl_salon_1', subtotal: 1.0, totalAmount: 1.0, notes: null,
        items: [{ clientItemId: 'l-1', productId: 'prd_water', quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null }],
      };
      const items = [{ clientId: 'o-free', entityType: 'order', operation: 'create', payload: order }];
      assert.equal((await api.call('POST', '/sync/push', { token: tokens.cashier, body: { deviceId: 'pos-1', items } })).status, 200);
    },
    body: {},
    other: { reason: 'another' },
    effect: async ({ api, tokens }) => (await api.call('GET', '/orders/o-free', { token: tokens.cashier })).body.data.payments.length,
  },
];

test('every till write: a repeat under its key answers as the first and changes nothing; another body under it is 409', async (t) => {
  for (const write of WRITES) {
    await t.test(write.name, async (t) => {
      const context = await demo(t);
      if (write.setup) await write.setup(context);
      const before = await write.effect(context);
      const first = await context.keyed('POST', write.path, 'k-1', write.body);
      assert.ok(first.status >= 200 && first.status < 300, JSON.stringify(first));
      const after = await write.effect(context);
      const again = await context.keyed('POST', write.path, 'k-1', write.body);
      assert.deepEqual(again, first);
      assert.equal(await write.effect(context), after, 'the repeat changed nothing');
      const clash = await context.keyed('POST', write.path, 'k-1', write.other);
      assert.equal(clash.status, 409);
      assert.equal(await write.effect(context), after, 'the clash changed nothing');
      assert.equal(after, before + 1);
    });
  }
});

test('a refund and a loyalty redeem or award are one per key, and their own ids still guard them without one', async (t) => {
  const { api, tokens, keyed } = await demo(t);
  const order = {
    orderType: 'TAKEAWAY', tableId: null, customerId: 'cust-1', subtotal: 40, totalAmount: 40, notes: null,
    items: [{ clientItemId: 'l-1', productId: 'prd_water', quantity: 40, discountPercent: 0.0, modifiers: [], notes: null }],
  };
  const items = [
    { clientId: 'o-1', entityType: 'order', operation: 'create', payload: order },
    { clientId: 'pay-1', entityType: 'payment', operation: 'create', payload: { orderId: 'o-1', method: 'CASH', amount: 40.0, reference: null, notes: null } },
    { clientId: 'o-1', entityType: 'order_status', operation: 'update', payload: { status: 'PAID' } },
  ];
  assert.equal((await api.call('POST', '/sync/push', { token: tokens.cashier, body: { deviceId: 'pos-1', items } })).status, 200);
  const award = await keyed('POST', '/loyalty/award-for-order/o-1', 'a-1', {}, tokens.cashier);
  assert.equal(award.status, 200);
  assert.deepEqual(await keyed('POST', '/loyalty/award-for-order/o-1', 'a-1', {}, tokens.cashier), award);
  const body = { customerId: 'cust-1', orderId: 'o-1', points: 10 };
  const redeem = await keyed('POST', '/loyalty/redeem', 'r-1', body, tokens.cashier);
  assert.equal(redeem.status, 200);
  assert.deepEqual(await keyed('POST', '/loyalty/redeem', 'r-1', body, tokens.cashier), redeem);
  assert.equal((await keyed('POST', '/loyalty/redeem', 'r-1', { ...body, points: 11 }, tokens.cashier)).status, 409);
  assert.equal(redeem.body.data.newBalance, award.body.data.newBalance - 10);

  const refund = await keyed('POST', '/payments/pay-1/refund', 'f-1', { reason: 'wrong table' }, tokens.manager);
  assert.equal(refund.status, 200);
  assert.deepEqual(await keyed('POST', '/payments/pay-1/refund', 'f-1', { reason: 'wrong table' }, tokens.manager), refund);
  assert.equal((await keyed('POST', '/payments/pay-1/refund', 'f-1', { reason: 'other' }, tokens.manager)).status, 409);
  const stored = (await api.call('GET', '/orders/o-1', { token: tokens.manager })).body.data;
  assert.equal(stored.payments.filter((p) => p.refundedAt).length, 1);
});

test('keys are per restaurant and route, a refusal is not kept, and spacing of the JSON does not matter', async (t) => {
  const { api, tokens, keyed } = await demo(t);
  const customers = async (token) => (await api.call('GET', '/customers', { token })).body.data.total;
  const mine = await customers(tokens.owner);
  const theirs = await customers(tokens.other);
  const body = { fullName: 'Orxan', phone: '0551112233' };
  assert.equal((await keyed('POST', '/customers', 'k-1', body)).status, 201);
  assert.equal((await keyed('POST', '/customers', 'k-1', body, tokens.other)).status, 201, 'another restaurant');
  assert.equal((await keyed('POST', '/couriers', 'k-1', { fullName: 'Orxan', phone: '0551112233' })).status, 201, 'another route');
  assert.equal(await customers(tokens.owner), mine + 1);
  assert.equal(await customers(tokens.other), theirs + 1);

  // Refused (too short a phone): nothing kept, the corrected request under that key is applied.
  assert.equal((await keyed('POST', '/customers', 'k-2', { fullName: 'Nigar', phone: '1' })).status, 400);
  assert.equal((await keyed('POST', '/customers', 'k-2', { fullName: 'Nigar', phone: '0559998877' })).status, 201);
  assert.equal(await customers(tokens.owner), mine + 2);

  const spaced = await api.call('POST', '/customers', {
    token: tokens.owner, raw: '{ "fullName" : "Orxan",  "phone": "0551112233" }', headers: { 'Idempotency-Key': 'k-1' },
  });
  assert.equal(spaced.status, 201);
  assert.equal(await customers(tokens.owner), mine + 2);
  // Without a key every request is a new one.
  assert.equal((await api.call('POST', '/customers', { token: tokens.owner, body })).status, 201);
  assert.equal(await customers(tokens.owner), mine + 3);
});

// Sends `text` as a POST on a kept-alive connection, then `again` on it too
// without waiting for the first answer: both reach the handler at once.
function pipelined(api, token, path, body, key) {
  return new Promise((resolve, reject) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 2 });
    const send = () => new Promise((done, fail) => {
      const req = http.request(`${api.baseUrl}${path}`, {
        method: 'POST', agent,
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, 'Idempotency-Key': key },
      }, (res) => {
        let text = '';
        res.on('data', (c) => { text += c; });
        res.on('end', () => done({ status: res.statusCode, body: JSON.parse(text) }));
      });
      req.on('error', fail);
      req.end(JSON.stringify(body));
    });
    Promise.all([send(), send()]).then((answers) => { agent.destroy(); resolve(answers); }, reject);
  });
}

test('a repeat arriving while the first is handled waits for it and gets its answer', async (t) => {
  const { api, tokens } = await demo(t);
  const [first, second] = await pipelined(api, tokens.owner, '/hr/employees',
    { fullName: 'Leyla Bar', email: 'leyla@velmora-demo.test', role: 'CASHIER', pin: '0777', password: 'bar-12', canAcceptPayment: true }, 'staff-1');
  assert.equal(first.status, 201);
  assert.deepEqual(second, first);
  const staff = (await api.call('GET', '/hr/employees', { token: tokens.owner })).body.data;
  assert.equal(staff.filter((e) => e.fullName === 'Leyla Bar').length, 1);
});

test('a dropped answer: the repeat under the key gets the first answer, the account made once', async (t) => {
  const { api, tokens, keyed } = await demo(t, { control: true });
  const body = { fullName: 'Rauf Barmen', email: 'rauf@velmora-demo.test', role: 'CASHIER', pin: '0888', password: 'bar-12', canAcceptPayment: true };
  assert.equal((await api.call('POST', '/control/drop-next-answer', { body: { path: '/hr/employees' } })).status, 200);
  await assert.rejects(keyed('POST', '/hr/employees', 'drop-1', body));
  const again = await keyed('POST', '/hr/employees', 'drop-1', body);
  assert.equal(again.status, 201, JSON.stringify(again.body));
  const staff = (await api.call('GET', '/hr/employees', { token: tokens.owner })).body.data;
  assert.deepEqual(staff.filter((e) => e.fullName === 'Rauf Barmen').map((e) => e.id), [again.body.data.id]);
  // Without the key the same repeat is what the till used to see.
  assert.equal((await api.call('POST', '/hr/employees', { token: tokens.owner, body })).status, 409);
});

test('a bank payment started again under its key is the same transaction', async (t) => {
  const { api, tokens, keyed } = await demo(t);
  const path = '/integrations/payments/PASHABANK/initiate';
  const body = { orderId: 'ord-1', orderNumber: 'a1b2c3', amount: 1235, currency: 'AZN' };
  const first = await keyed('POST', path, 'bank-1', body);
  assert.equal(first.status, 200);
  assert.deepEqual(await keyed('POST', path, 'bank-1', body), first);
  assert.equal((await keyed('POST', path, 'bank-1', { ...body, amount: 1 })).status, 409);
  const another = await api.call('POST', path, { token: tokens.owner, body });
  assert.notEqual(another.body.transactionId, first.body.transactionId, 'without a key it is another payment');
});
