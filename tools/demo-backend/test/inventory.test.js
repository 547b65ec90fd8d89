'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed } = require('./helpers');

const OWNER = '1111';
const MANAGER = '2222';
const CASHIER = '3333';
const WAITER = '4444';
const KITCHEN = '5555';

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const NOW = '2026-01-05T10:00:00.000Z';

function movement(productId, type, quantity, extra = {}) {
  return { productId, type, quantity, occurredAt: NOW, ...extra };
}

async function stockOf(api, token, id) {
  const res = await api.call('GET', '/inventory/stock', { token });
  assert.equal(res.status, 200);
  return res.body.data.find((item) => item.id === id);
}

test('inventory: managers read and write, every member reads the low list, others get 403', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const cases = [
    [OWNER, 200],
    [MANAGER, 200],
    [CASHIER, 403],
    [WAITER, 403],
    [KITCHEN, 403],
  ];
  for (const [pin, status] of cases) {
    const token = await signIn(api, pin);
    for (const path of ['/inventory/stock', '/inventory/stock/categories', '/inventory/stock/movements', '/menu/products']) {
      assert.equal((await api.call('GET', path, { token })).status, status, `${pin} ${path}`);
    }
    const write = await api.call('POST', '/inventory/stock/movements', { token, body: movement('stk_milk', 'PURCHASE', 1) });
    assert.equal(write.status, status === 200 ? 201 : 403, `${pin} movement`);
    assert.equal((await api.call('GET', '/inventory/stock/low-stock', { token })).status, 200, `${pin} low list`);
  }
  assert.equal((await api.call('GET', '/inventory/stock')).status, 401);
});

test('inventory: each restaurant sees only its own stock; foreign and unknown ids are 404', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const demo = await signIn(api, MANAGER);
  const other = await signIn(api, '9090', 'other-place');

  const made = await api.call('POST', '/inventory/stock/products', { token: demo, body: { name: 'Un', unit: 'kq', initialStock: 3 } });
  assert.equal(made.status, 201);
  const id = made.body.data.id;
  const category = (await api.call('POST', '/inventory/stock/categories', { token: demo, body: { name: 'Ərzaq' } })).body.data.id;

  assert.equal((await stockOf(api, other, id)), undefined);
  assert.ok(!(await api.call('GET', '/inventory/stock/categories', { token: other })).body.data.some((c) => c.id === category));
  // The menu is the demo restaurant's only.
  assert.equal((await api.call('GET', '/menu/products', { token: other })).body.data.length, 0);
  const refusals = [
    ['POST', '/inventory/stock/movements', movement(id, 'PURCHASE', 1)],
    ['PATCH', `/inventory/stock/config/${id}`, { reorderPoint: 1 }],
    ['PATCH', `/inventory/stock/categories/${category}`, { name: 'X' }],
    ['DELETE', `/inventory/stock/categories/${category}`, undefined],
    ['PATCH', '/inventory/stock/config/prd_ayran', { reorderPoint: 1 }],
    ['POST', '/inventory/stock/movements', movement('nope', 'PURCHASE', 1)],
  ];
  for (const [method, path, body] of refusals) {
    assert.equal((await api.call(method, path, { token: other, body })).status, 404, `${method} ${path}`);
  }
  // An untracked menu product has no stock to move.
  assert.equal((await api.call('POST', '/inventory/stock/movements', { token: demo, body: movement('prd_plov', 'PURCHASE', 1) })).status, 404);
  assert.equal((await stockOf(api, demo, id)).stockQuantity, 3);
});

test('inventory: bodies a server refuses are 400 and change nothing', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const cases = [
    ['no product', { type: 'PURCHASE', quantity: 1, occurredAt: NOW }],
    ['a sale', movement('stk_milk', 'SALE', 1)],
    ['a return', movement('stk_milk', 'RETURN', 1)],
    ['an unknown type', movement('stk_milk', 'purchase', 1)],
    ['waste of 0', movement('stk_milk', 'WASTE', 0)],
    ['negative purchase', movement('stk_milk', 'PURCHASE', -1)],
    ['four decimals', movement('stk_milk', 'PURCHASE', 1.0005)],
    ['a text quantity', movement('stk_milk', 'PURCHASE', '2.5')],
    ['a huge quantity', movement('stk_milk', 'PURCHASE', 1e300)],
    ['no date', { productId: 'stk_milk', type: 'PURCHASE', quantity: 1 }],
    ['no ISO date', movement('stk_milk', 'PURCHASE', 1, { occurredAt: 'yesterday' })],
    ['a long note', movement('stk_milk', 'PURCHASE', 1, { notes: 'x'.repeat(1001) })],
    ['a waste price', movement('stk_milk', 'WASTE', 1, { unitCost: 2 })],
    ['a count that does not add up', movement('stk_milk', 'ADJUSTMENT', 1, { countedQuantity: 5, expectedStockQuantity: 2.5 })],
  ];
  for (const [name, body] of cases) {
    const res = await api.call('POST', '/inventory/stock/movements', { token, body });
    assert.equal(res.status, 400, name);
  }
  const products = [
    ['no name', { unit: 'kq' }],
    ['a long name', { name: 'x'.repeat(201), unit: 'kq' }],
    ['no unit', { name: 'Un' }],
    ['an unknown category', { name: 'Un', unit: 'kq', categoryId: 'scat_nope' }],
    ['a negative start', { name: 'Un', unit: 'kq', initialStock: -1 }],
  ];
  for (const [name, body] of products) {
    assert.equal((await api.call('POST', '/inventory/stock/products', { token, body })).status, 400, name);
  }
  assert.equal((await api.call('POST', '/inventory/stock/categories', { token, body: { name: ' ' } })).status, 400);
  for (const query of ['limit=0', 'limit=201', 'limit=x', 'type=purchase']) {
    assert.equal((await api.call('GET', `/inventory/stock/movements?${query}`, { token })).status, 400, query);
  }
  assert.equal((await stockOf(api, token, 'stk_milk')).stockQuantity, 2.5);
});

test('inventory: a repeat under the same key gets the first answer; another body under it is 409', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const headers = { 'Idempotency-Key': 'k-1' };
  const body = movement('stk_milk', 'PURCHASE', 10.25, { unitCost: 1.2 });
  const first = await api.call('POST', '/inventory/stock/movements', { token, headers, body });
  assert.equal(first.status, 201);
  assert.equal(first.body.data.totalCost, 12.3);
  const again = await api.call('POST', '/inventory/stock/movements', { token, headers, body });
  assert.deepEqual(again, first);
  assert.equal((await stockOf(api, token, 'stk_milk')).stockQuantity, 12.75);
  const other = await api.call('POST', '/inventory/stock/movements', { token, headers, body: { ...body, quantity: 1 } });
  assert.equal(other.status, 409);
  assert.equal((await stockOf(api, token, 'stk_milk')).stockQuantity, 12.75);

  const product = { name: 'Un', unit: 'kq', initialStock: 12.5, reorderPoint: 5 };
  const p1 = await api.call('POST', '/inventory/stock/products', { token, headers: { 'Idempotency-Key': 'p-1' }, body: product });
  const p2 = await api.call('POST', '/inventory/stock/products', { token, headers: { 'Idempotency-Key': 'p-1' }, body: product });
  assert.deepEqual(p2.body, p1.body);
  const list = (await api.call('GET', '/inventory/stock', { token })).body.data;
  assert.equal(list.filter((item) => item.name === 'Un').length, 1);
  // Keys are per restaurant and route: the same key elsewhere is a new request.
  const c1 = await api.call('POST', '/inventory/stock/categories', { token, headers: { 'Idempotency-Key': 'p-1' }, body: { name: 'Un qrupu' } });
  assert.equal(c1.status, 201);
});

test('inventory: an adjustment against a stock that moved meanwhile is 409; a fresh count applies', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  // Listed 2.5, counted 7.1 against 10.2: the sum is exact in thousandths.
  assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: movement('stk_milk', 'PURCHASE', 7.7) })).status, 201);
  const stale = movement('stk_milk', 'ADJUSTMENT', 4.6, { countedQuantity: 7.1, expectedStockQuantity: 2.5 });
  assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: stale })).status, 409);
  const fresh = movement('stk_milk', 'ADJUSTMENT', -3.1, { countedQuantity: 7.1, expectedStockQuantity: 10.2 });
  const res = await api.call('POST', '/inventory/stock/movements', { token, body: fresh });
  assert.equal(res.status, 201);
  assert.equal(res.body.data.quantity, -3.1);
  assert.equal((await stockOf(api, token, 'stk_milk')).stockQuantity, 7.1);
});

test('inventory: the low list holds items at or under a threshold above 0 only', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const make = async (name, initialStock, reorderPoint) =>
    (await api.call('POST', '/inventory/stock/products', { token, body: { name, unit: 'kq', initialStock, reorderPoint } })).body.data.id;
  const ids = {
    noThreshold: await make('A', 0, 0),
    equal: await make('B', 5, 5),
    above: await make('C', 5.001, 5),
    empty: await make('D', 0, 2),
  };
  const low = (await api.call('GET', '/inventory/stock/low-stock', { token })).body.data.map((item) => item.id);
  assert.ok(!low.includes(ids.noThreshold));
  assert.ok(low.includes(ids.equal));
  assert.ok(!low.includes(ids.above));
  assert.ok(low.includes(ids.empty));
});

test('inventory: tracking a menu product, its threshold and the pull follow the book', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const before = (await api.call('GET', '/menu/products', { token })).body.data.find((p) => p.id === 'prd_plov');
  assert.equal(before.trackStock, false);
  const on = await api.call('PATCH', '/inventory/stock/config/prd_plov', { token, body: { trackStock: true, reorderPoint: 2, unit: 'qutu' } });
  assert.equal(on.status, 200);
  assert.equal((await api.call('GET', '/menu/products', { token })).body.data.find((p) => p.id === 'prd_plov').trackStock, true);
  assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: movement('prd_plov', 'PURCHASE', 4) })).status, 201);
  const item = await stockOf(api, token, 'prd_plov');
  assert.deepEqual([item.stockQuantity, item.reorderPoint, item.unit], [4, 2, 'qutu']);
  const pulled = (await api.call('GET', '/sync/pull', { token })).body.data.products.find((p) => p.id === 'prd_plov');
  assert.deepEqual([pulled.trackStock, pulled.stockQuantity, pulled.reorderPoint], [true, 4, 2]);
});

test('inventory: categories count their items; a deleted one leaves its items uncategorised', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const made = await api.call('POST', '/inventory/stock/categories', { token, body: { name: 'Təmizlik', iconEmoji: '🧹', color: '#22C55E' } });
  assert.equal(made.status, 201);
  const id = made.body.data.id;
  for (const name of ['Sabun', 'Şampun']) {
    assert.equal((await api.call('POST', '/inventory/stock/products', { token, body: { name, unit: 'ədəd', categoryId: id } })).status, 201);
  }
  const listed = () => api.call('GET', '/inventory/stock/categories', { token }).then((r) => r.body.data.find((c) => c.id === id));
  assert.equal((await listed())._count.products, 2);
  const changed = await api.call('PATCH', `/inventory/stock/categories/${id}`, { token, body: { name: 'Təmizlik vasitələri', description: '', iconEmoji: '🧴', color: '' } });
  assert.equal(changed.status, 200);
  assert.deepEqual([changed.body.data.name, changed.body.data.description, changed.body.data.color], ['Təmizlik vasitələri', null, null]);
  assert.equal((await api.call('DELETE', `/inventory/stock/categories/${id}`, { token })).status, 200);
  assert.equal(await listed(), undefined);
  const soap = (await api.call('GET', '/inventory/stock', { token })).body.data.find((item) => item.name === 'Sabun');
  assert.equal(soap.category, null);
  assert.equal((await api.call('DELETE', `/inventory/stock/categories/${id}`, { token })).status, 404);
});

test('inventory: movements are listed newest first, by type and limit', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  for (const [type, quantity] of [['PURCHASE', 1], ['WASTE', 0.5], ['PURCHASE', 2]]) {
    assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: movement('stk_rice', type, quantity) })).status, 201);
  }
  const all = (await api.call('GET', '/inventory/stock/movements?limit=3', { token })).body.data;
  assert.deepEqual(all.map((m) => [m.type, m.quantity]), [['PURCHASE', 2], ['WASTE', 0.5], ['PURCHASE', 1]]);
  assert.equal(all[0].product.name, 'Düyü');
  const waste = (await api.call('GET', '/inventory/stock/movements?type=WASTE', { token })).body.data;
  assert.deepEqual(waste.map((m) => m.quantity), [0.5]);
});

test('inventory: "inventory.low" reaches the restaurant once per crossing of the threshold', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  const token = await signIn(api, MANAGER);
  const socket = connectSocket(`${api.origin}/realtime`, { transports: ['websocket'], reconnection: false, forceNew: true, auth: { token } });
  const other = connectSocket(`${api.origin}/realtime`, {
    transports: ['websocket'],
    reconnection: false,
    forceNew: true,
    auth: { token: await signIn(api, '9090', 'other-place') },
  });
  t.after(async () => {
    socket.disconnect();
    other.disconnect();
    await api.close();
  });
  await Promise.all([socket, other].map((s) => new Promise((resolve) => s.once('connect', resolve))));
  const heard = [];
  socket.on('inventory.low', (payload) => heard.push(payload));
  const leaked = [];
  other.on('inventory.low', (payload) => leaked.push(payload));

  // Rice: 20 against 8. Down to 8.5, then to 8 (crossing), further to 7, back up to 9, down to 3 (crossing).
  const steps = [['WASTE', 11.5], ['WASTE', 0.5], ['WASTE', 1], ['PURCHASE', 2], ['WASTE', 6]];
  for (const [type, quantity] of steps) {
    assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: movement('stk_rice', type, quantity) })).status, 201);
  }
  for (let waited = 0; heard.length < 2 && waited < 5000; waited += 20) await new Promise((resolve) => setTimeout(resolve, 20));
  // A later movement under the threshold announces nothing more.
  assert.equal((await api.call('POST', '/inventory/stock/movements', { token, body: movement('stk_rice', 'WASTE', 1) })).status, 201);
  await new Promise((resolve) => setTimeout(resolve, 150));
  assert.deepEqual(
    heard.map((p) => p.currentStock),
    [8, 3],
  );
  assert.equal(heard[0].productId, 'stk_rice');
  assert.equal(heard[0].reorderPoint, 8);
  assert.equal(leaked.length, 0);
});

test('inventory: after random movements every stock equals its opening plus its journal', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = await signIn(api, OWNER);
  const ids = ['stk_milk', 'stk_sugar', 'stk_coffee', 'prd_ayran', 'prd_water'];
  const openings = new Map();
  for (const id of ids) openings.set(id, Math.round((await stockOf(api, token, id)).stockQuantity * 1000));
  const expected = new Map(openings);
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let i = 0; i < 120; i++) {
    const id = ids[Math.floor(random() * ids.length)];
    const thousandths = 1 + Math.floor(random() * 20000);
    const kind = ['PURCHASE', 'WASTE', 'ADJUSTMENT'][Math.floor(random() * 3)];
    let body;
    if (kind === 'ADJUSTMENT') {
      const counted = Math.floor(random() * 30000);
      const listed = expected.get(id);
      body = movement(id, kind, (counted - listed) / 1000, { countedQuantity: counted / 1000, expectedStockQuantity: listed / 1000 });
      expected.set(id, counted);
    } else {
      body = movement(id, kind, thousandths / 1000);
      expected.set(id, expected.get(id) + (kind === 'WASTE' ? -thousandths : thousandths));
    }
    const res = await api.call('POST', '/inventory/stock/movements', { token, body });
    assert.equal(res.status, 201, JSON.stringify(body));
  }
  const journal = (await api.call('GET', '/inventory/stock/movements?limit=200', { token })).body.data;
  // The openings are journal entries of their own.
  const isOpening = (m) => m.reason === 'Açılış qalığı';
  assert.equal(journal.filter((m) => !isOpening(m)).length, 120);
  const sumOf = (entries) => entries.reduce((total, m) => total + Math.round(m.quantity * 1000) * (m.type === 'WASTE' ? -1 : 1), 0);
  for (const id of ids) {
    const own = journal.filter((m) => m.productId === id);
    assert.equal(sumOf(own.filter(isOpening)), openings.get(id), id);
    const stock = Math.round((await stockOf(api, token, id)).stockQuantity * 1000);
    assert.equal(stock, openings.get(id) + sumOf(own.filter((m) => !isOpening(m))), id);
    assert.equal(stock, expected.get(id), id);
  }
});

test('inventory: the control seed adds generated items, categories and movements', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const res = await api.call('POST', '/control/inventory/seed', { body: { items: 30, movements: 90, categories: 4 } });
  assert.equal(res.status, 200);
  const token = await signIn(api, MANAGER);
  const list = (await api.call('GET', '/inventory/stock', { token })).body.data;
  assert.equal(list.filter((item) => item.name.startsWith('Xammal ')).length, 30);
  assert.equal((await api.call('GET', '/inventory/stock/categories', { token })).body.data.length, 3 + 4);
});
