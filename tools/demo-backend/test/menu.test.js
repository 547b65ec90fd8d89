'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin = '3333', tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const COMBO = {
  id: 'cmb_local_1',
  name: 'Səhər dəsti',
  price: 9.0,
  isActive: true,
  sortOrder: 3,
  isCombo: true,
  comboComponents: [{ productId: 'prd_omelette', quantity: 1 }, { productId: 'prd_tea', quantity: 2 }],
};

test('pull: the whole demo menu in the server form', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const res = await api.call('GET', '/sync/pull', { token });
  assert.equal(res.status, 200);
  const { categories, products, tables } = res.body.data;

  assert.equal(categories.length, 10);
  for (const c of categories) {
    assert.equal(c.tenantId, 'tnt_demo_0001');
    assert.match(c.color, /^#[0-9A-F]{6}$/i);
    assert.equal(typeof c.iconEmoji, 'string');
  }
  const plain = products.filter((p) => !p.isCombo);
  const combos = products.filter((p) => p.isCombo);
  assert.equal(plain.length, 40);
  assert.deepEqual(combos.map((c) => c.id), ['cmb_business_lunch', 'cmb_pizza_set']);
  const categoryIds = new Set(categories.map((c) => c.id));
  const productIds = new Set(plain.map((p) => p.id));
  for (const p of plain) {
    assert.ok(categoryIds.has(p.categoryId), p.id);
    assert.match(p.price, /^\d+\.\d{2}$/); // decimals as text
  }
  for (const c of combos) for (const part of c.comboComponents) assert.ok(productIds.has(part.productId), part.productId);
  assert.ok(plain.some((p) => p.trackStock && p.stockQuantity > 0));
  assert.ok(plain.some((p) => !p.isActive));

  const pizza = plain.find((p) => p.id === 'prd_margherita');
  const sizes = pizza.modifiers.filter((m) => m.modifier.groupName === 'Ölçü');
  assert.equal(sizes.length, 3);
  assert.ok(sizes.every((m) => m.isRequired));
  assert.deepEqual(sizes.filter((m) => m.isDefault).map((m) => m.modifier.id), ['mod_size_medium']);
  assert.ok(pizza.modifiers.some((m) => m.modifier.isActive === false)); // an inactive modifier
  assert.ok(plain.find((p) => p.id === 'prd_classic_burger').modifiers.some((m) => m.modifier.groupName === null));

  assert.deepEqual(new Set(tables.map((t) => t.floor)), new Set(['Salon', 'Teras']));
  assert.equal((await api.call('GET', '/sync/pull')).status, 401);
  for (const table of tables) assert.equal(typeof table.number, 'string');
});

test('menu/products: a posted combo is listed by the next pull, an edit replaces it', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const created = await api.call('POST', '/menu/products', { token, body: COMBO });
  assert.equal(created.status, 201);
  assert.equal(created.body.data.id, 'cmb_local_1');
  assert.equal(created.body.data.price, '9.00');

  const edited = await api.call('POST', '/menu/products', { token, body: { ...COMBO, name: 'Böyük səhər dəsti' } });
  assert.equal(edited.status, 201);
  const edit = await api.call('POST', '/menu/products', { token, body: { ...COMBO, id: 'cmb_business_lunch', price: 18 } });
  assert.equal(edit.status, 201);

  const { products } = (await api.call('GET', '/sync/pull', { token })).body.data;
  const combos = products.filter((p) => p.isCombo);
  assert.deepEqual(combos.map((c) => [c.id, c.name, c.price]), [
    ['cmb_pizza_set', 'Pizza dəsti', '16.00'],
    ['cmb_local_1', 'Böyük səhər dəsti', '9.00'],
    ['cmb_business_lunch', 'Səhər dəsti', '18.00'],
  ]);
});

test('menu/products: a malformed body is refused and stores nothing', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const cases = [
    ['not a combo', { ...COMBO, isCombo: false }],
    ['no name', { ...COMBO, name: '' }],
    ['price as text', { ...COMBO, price: '9.00' }],
    ['components not a list', { ...COMBO, comboComponents: 'x' }],
    ['fractional quantity', { ...COMBO, comboComponents: [{ productId: 'prd_tea', quantity: 1.5 }] }],
    ['id not text', { ...COMBO, id: 7 }],
  ];
  for (const [name, body] of cases) {
    const res = await api.call('POST', '/menu/products', { token, body });
    assert.equal(res.status, 400, name);
  }
  assert.equal((await api.call('POST', '/menu/products', { body: COMBO })).status, 401);
  const { products } = (await api.call('GET', '/sync/pull', { token })).body.data;
  assert.equal(products.filter((p) => p.isCombo).length, 2);
});

test('pull: another restaurant sees neither the demo menu nor its combos', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const demo = await signIn(api);
  const other = await signIn(api, '3333', 'other-place');
  assert.equal((await api.call('POST', '/menu/products', { token: demo, body: COMBO })).status, 201);
  const res = await api.call('GET', '/sync/pull', { token: other });
  assert.deepEqual(res.body.data, { categories: [], products: [], tables: [] });
});

test('control: a malformed product joins the pull, only with the control channel', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = await signIn(api);
  const added = await api.call('POST', '/control/malformed-product', { body: { id: 'prd_bad' } });
  assert.equal(added.status, 200);
  const { products } = (await api.call('GET', '/sync/pull', { token })).body.data;
  const bad = products.find((p) => p.id === 'prd_bad');
  assert.equal(bad.price, '12,50');
  assert.equal(products.filter((p) => !p.isCombo).length, 41);

  const plain = await startServer();
  t.after(() => plain.close());
  assert.equal((await plain.call('POST', '/control/malformed-product', { body: {} })).status, 404);
});

test('menu/categories/reorder: the next pull returns the order set, for that restaurant only', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const token = await signIn(api);
  const byOrder = (categories) =>
    categories.filter((c) => c.isActive).sort((a, b) => a.sortOrder - b.sortOrder).map((c) => c.id);
  const before = byOrder((await api.call('GET', '/sync/pull', { token })).body.data.categories);
  const wanted = [...before.slice(1), before[0]];

  const res = await api.call('POST', '/menu/categories/reorder', { token, body: { orderedIds: wanted } });
  assert.equal(res.status, 200);
  const { categories } = (await api.call('GET', '/sync/pull', { token })).body.data;
  assert.deepEqual(byOrder(categories), wanted);
  // Sort orders stay distinct: an inactive category left out comes after.
  assert.equal(new Set(categories.map((c) => c.sortOrder)).size, categories.length);

  const other = await signIn(api, '3333', 'other-place');
  const refused = await api.call('POST', '/menu/categories/reorder', { token: other, body: { orderedIds: wanted } });
  assert.equal(refused.status, 400);
  assert.equal((await api.call('POST', '/menu/categories/reorder', { body: { orderedIds: wanted } })).status, 401);
});

test('menu/categories/reorder: a malformed body is refused and keeps the order', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const order = async () =>
    (await api.call('GET', '/sync/pull', { token })).body.data.categories.map((c) => [c.id, c.sortOrder]);
  const before = await order();
  const first = before[0][0];
  for (const body of [{}, { orderedIds: 'x' }, { orderedIds: [first, first] }, { orderedIds: [first, 7] }, { orderedIds: ['cat_nowhere'] }]) {
    const res = await api.call('POST', '/menu/categories/reorder', { token, body });
    assert.equal(res.status, 400, JSON.stringify(body));
  }
  assert.deepEqual(await order(), before);
});

test('tables: a created table is in the next pull; a number taken on its floor or a bad body is refused', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api);
  const created = await api.call('POST', '/tables', {
    token,
    body: { id: 'tbl_new_1', number: ' 9 ', floor: 'Terras', seats: 6, tenantId: 'tnt_other' },
  });
  assert.equal(created.status, 201);
  assert.equal(created.body.data.tenantId, 'tnt_demo_0001');
  const pulled = await api.call('GET', '/sync/pull', { token });
  const table = pulled.body.data.tables.find((x) => x.id === 'tbl_new_1');
  assert.deepEqual([table.number, table.floor, table.capacity, table.status], ['9', 'Terras', 6, 'FREE']);

  const again = await api.call('POST', '/tables', { token, body: { id: 'tbl_new_2', number: '9', floor: 'Terras', seats: 2 } });
  assert.equal(again.status, 409);
  for (const body of [
    { id: 'tbl_x', number: '', floor: 'Terras', seats: 2 },
    { id: 'tbl_x', number: '1', floor: ' ', seats: 2 },
    { id: 'tbl_x', number: '1', floor: 'Terras', seats: '2' },
  ]) {
    const refused = await api.call('POST', '/tables', { token, body });
    assert.equal(refused.status, 422, JSON.stringify(body));
  }
  const elsewhere = await api.call('POST', '/tables', { token, body: { id: 'tbl_new_3', number: '9', floor: 'Salon', seats: 4 } });
  assert.equal(elsewhere.status, 201);
});
