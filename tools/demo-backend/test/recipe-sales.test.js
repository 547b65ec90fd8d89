'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

function item(clientId, entityType, operation, payload) {
  return { clientId, entityType, operation, payload, timestamp: '2026-01-05T10:00:00.000' };
}

function orderOf(lines) {
  return {
    orderType: 'DINE_IN',
    tableId: null,
    subtotal: 0.0,
    totalAmount: 0.0,
    items: lines.map(([clientItemId, productId, quantity]) => ({ clientItemId, productId, quantity, discountPercent: 0.0, modifiers: [] })),
  };
}

// A demo with two recipes: tea takes 0.018 kq of sugar per glass; a pot of
// ten plov takes 2.5 kq of rice and 0.355 litr of milk. Ayran is tracked and
// has none.
async function recipeDemo(t, options = {}) {
  const api = await startServer({ control: true, ...options });
  t.after(() => api.close());
  const manager = await signIn(api, '2222');
  const cashier = await signIn(api, '3333');
  const recipes = [
    { productId: 'prd_tea', yieldQuantity: 1.0, ingredients: [{ productId: 'stk_sugar', quantity: 0.018 }] },
    { productId: 'prd_plov', yieldQuantity: 10.0, ingredients: [{ productId: 'stk_rice', quantity: 2.5 }, { productId: 'stk_milk', quantity: 0.355 }] },
  ];
  for (const body of recipes) assert.equal((await api.call('POST', '/inventory/recipes', { token: manager, body })).status, 201);
  const push = async (items, token = cashier) => {
    const res = await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    for (const r of res.body.data) assert.equal(r.status, 'success', JSON.stringify(r));
    return res.body.data;
  };
  const stock = async () => {
    const list = (await api.call('GET', '/inventory/stock', { token: manager })).body.data;
    return Object.fromEntries(list.map((i) => [i.id, i.stockQuantity]));
  };
  const sales = async () => (await api.call('GET', '/inventory/stock/movements?type=SALE', { token: manager })).body.data;
  return { api, manager, cashier, push, stock, sales };
}

// Opens an order, pays it and holds it "PAID"; gives its server id.
async function sell(demo, clientId, lines) {
  const results = await demo.push([
    item(clientId, 'order', 'create', orderOf(lines)),
    item(`pay-${clientId}`, 'payment', 'create', { orderId: clientId, method: 'CASH', amount: 1.0 }),
    item(clientId, 'order_status', 'update', { status: 'PAID' }),
  ]);
  return results[0].serverId;
}

const taken = (before, after) => Object.fromEntries(Object.keys(before).map((id) => [id, Math.round((before[id] - after[id]) * 1000) / 1000]).filter(([, d]) => d !== 0));

test('sales take stock by recipe, once per line, rounded once to the thousandth', async (t) => {
  const cases = [
    { what: 'two teas: 0.018 x 2', lines: [['l1', 'prd_tea', 2]], taken: { stk_sugar: 0.036 }, movements: 1 },
    { what: 'one plov of a pot of ten, 0.0355 half away from zero', lines: [['l1', 'prd_plov', 1]], taken: { stk_rice: 0.25, stk_milk: 0.036 }, movements: 2 },
    { what: 'three plov: 0.355 x 3 / 10 rounded once, not per portion', lines: [['l1', 'prd_plov', 3]], taken: { stk_rice: 0.75, stk_milk: 0.107 }, movements: 2 },
    { what: 'a tracked product without a recipe takes itself', lines: [['l1', 'prd_ayran', 3]], taken: { prd_ayran: 3 }, movements: 1 },
    { what: 'an untracked product without a recipe takes nothing', lines: [['l1', 'prd_dolma', 2]], taken: {}, movements: 0 },
    { what: 'two lines of tea, one movement each', lines: [['l1', 'prd_tea', 1], ['l2', 'prd_tea', 1]], taken: { stk_sugar: 0.036 }, movements: 2 },
  ];
  for (const c of cases) {
    const demo = await recipeDemo(t);
    const before = await demo.stock();
    const orderId = await sell(demo, 'o-1', c.lines);
    assert.deepEqual(taken(before, await demo.stock()), c.taken, c.what);
    const sales = await demo.sales();
    assert.equal(sales.length, c.movements, c.what);
    for (const m of sales) {
      assert.equal(m.referenceType, 'ORDER', c.what);
      assert.equal(m.referenceId, orderId, c.what);
      assert.match(m.reason, /^Sifariş #\d+$/, c.what);
    }
  }
});

test('a sale is taken once whatever arrives again; a line added after payment is taken when it comes', async (t) => {
  const demo = await recipeDemo(t);
  const before = await demo.stock();
  await sell(demo, 'o-1', [['l1', 'prd_tea', 2]]);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036 });

  // The same push again, and "PAID" again as a new status item.
  await demo.push([item('o-1', 'order_status', 'update', { status: 'PAID' })]);
  await demo.push([item('o-1', 'order_status', 'update', { status: 'SERVED' }), item('o-1', 'order_status', 'update', { status: 'PAID' })]);
  await sell(demo, 'o-1', [['l1', 'prd_tea', 2]]);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036 });

  // A refund and a payment again give nothing back and take nothing more.
  const order = (await demo.api.call('GET', '/orders/o-1', { token: demo.manager })).body.data;
  assert.equal((await demo.api.call('POST', `/payments/${order.payments[0].id}/refund`, { token: demo.manager, body: { reason: 'x' } })).status, 200);
  await demo.push([
    item('pay-2', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 1.0 }),
    item('o-1', 'order_status', 'update', { status: 'PAID', voidReason: null }),
  ]);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036 });

  // A line added to the paid order is sold when it arrives, once.
  const add = item('a-1', 'order_items', 'add', { orderId: 'o-1', items: [{ clientItemId: 'l2', productId: 'prd_plov', quantity: 1 }] });
  await demo.push([add]);
  await demo.push([add]);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036, stk_rice: 0.25, stk_milk: 0.036 });
  assert.equal((await demo.sales()).length, 3);

  // A void gives nothing back.
  await demo.push([item('o-1', 'order_status', 'update', { status: 'VOID', voidReason: 'x' })]);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036, stk_rice: 0.25, stk_milk: 0.036 });

  // Every stock still equals its journal (the opening entries included).
  const journal = (await demo.api.call('GET', '/inventory/stock/movements?limit=200', { token: demo.manager })).body.data;
  assert.ok(journal.length < 200);
  const sums = {};
  for (const m of journal) {
    const sign = m.type === 'ADJUSTMENT' ? 1 : ['SALE', 'WASTE', 'TRANSFER_OUT'].includes(m.type) ? -1 : 1;
    sums[m.productId] = (sums[m.productId] ?? 0) + sign * Math.round(m.quantity * 1000);
  }
  for (const [id, quantity] of Object.entries(await demo.stock())) {
    assert.equal(sums[id] ?? 0, Math.round(quantity * 1000), id);
  }
});

test('an order held open takes nothing; paid elsewhere or by a status, it takes at once', async (t) => {
  const demo = await recipeDemo(t);
  const before = await demo.stock();
  await demo.push([item('o-1', 'order', 'create', orderOf([['l1', 'prd_tea', 1]]))]);
  assert.deepEqual(taken(before, await demo.stock()), {});
  const made = await demo.api.call('POST', '/control/orders', {
    body: { status: 'PAID', items: [{ productId: 'prd_tea', quantity: 3, unitPrice: 1.5 }], payments: [{ amount: 4.5 }] },
  });
  assert.equal(made.status, 200);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.054 });
  const served = await demo.api.call('POST', '/control/orders', { body: { status: 'SERVED', items: [{ productId: 'prd_tea', quantity: 1, unitPrice: 1.5 }] } });
  assert.equal((await demo.api.call('POST', `/control/orders/${served.body.data.id}/status`, { body: { status: 'PAID' } })).status, 200);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.072 });
});

test('another restaurant\'s sale takes nothing from this one', async (t) => {
  const demo = await recipeDemo(t, { seed: twoTenantSeed() });
  const before = await demo.stock();
  const other = await signIn(demo.api, '3333', 'other-place');
  await demo.push([
    item('x-1', 'order', 'create', orderOf([['l1', 'prd_tea', 5], ['l2', 'prd_ayran', 2]])),
    item('x-1', 'order_status', 'update', { status: 'PAID' }),
  ], other);
  assert.deepEqual(taken(before, await demo.stock()), {});
  assert.deepEqual(await demo.sales(), []);
});

test('a sale taking an item to its threshold sends "inventory.low" once', async (t) => {
  const demo = await recipeDemo(t);
  // Sugar: 12 kq, threshold 4; a recipe of 4 kq per portion crosses on the second sale.
  const recipes = (await demo.api.call('GET', '/inventory/recipes', { token: demo.manager })).body.data;
  const tea = recipes.find((r) => r.productId === 'prd_tea');
  await demo.api.call('PATCH', `/inventory/recipes/${tea.id}`, { token: demo.manager, body: { ingredients: [{ productId: 'stk_sugar', quantity: 4.0 }] } });
  const socket = connectSocket(`${demo.api.origin}/realtime`, { transports: ['websocket'], auth: { token: demo.manager } });
  t.after(() => socket.close());
  const events = [];
  let paid = 0;
  socket.on('inventory.low', (payload) => events.push(payload));
  // Events reach a socket in the order sent: the third sale's "order.paid"
  // comes after any "inventory.low" its sales sent.
  socket.on('order.paid', () => paid++);
  await new Promise((resolve, reject) => {
    socket.on('connect', resolve);
    socket.on('connect_error', reject);
  });
  await sell(demo, 'o-1', [['l1', 'prd_tea', 1]]);
  await sell(demo, 'o-2', [['l1', 'prd_tea', 1]]);
  await sell(demo, 'o-3', [['l1', 'prd_tea', 1]]);
  const deadline = Date.now() + 10000;
  while (paid < 3 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
  assert.equal(paid, 3);
  assert.equal(events.length, 1);
  const payload = events[0].data ?? events[0];
  assert.equal(payload.productId, 'stk_sugar');
  assert.equal(payload.currentStock, 4);
});

test('a push whose answer is dropped is applied; sent again it takes nothing twice', async (t) => {
  const demo = await recipeDemo(t);
  const before = await demo.stock();
  assert.equal((await demo.api.call('POST', '/control/sync/drop-next-answer')).status, 200);
  const items = [
    item('o-1', 'order', 'create', orderOf([['l1', 'prd_tea', 2]])),
    item('pay-o-1', 'payment', 'create', { orderId: 'o-1', method: 'CASH', amount: 3.0 }),
    item('o-1', 'order_status', 'update', { status: 'PAID' }),
  ];
  await assert.rejects(demo.api.call('POST', '/sync/push', { token: demo.cashier, body: { deviceId: 'pos-1', items } }));
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036 });

  // Only the next answer is dropped: the terminal's repeat is answered.
  const results = await demo.push(items);
  assert.match(results[0].serverId, /^ord_/);
  assert.deepEqual(taken(before, await demo.stock()), { stk_sugar: 0.036 });
  assert.equal((await demo.sales()).length, 1);
  const order = (await demo.api.call('GET', '/orders/o-1', { token: demo.manager })).body.data;
  assert.equal(order.payments.length, 1);
});
