'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

// Combos the tills make and delete: who may, what is refused, and what the
// next pull lists.

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const COMBO = {
  id: 'b9d7c1e2-5f0a-4c8e-9a51-0d6f7e3a2b10',
  name: 'Gündüz seti',
  description: 'Kabab və çay',
  imageUrl: 'https://cdn.example.test/set.png',
  price: 10.0,
  isActive: true,
  sortOrder: 0,
  isCombo: true,
  comboComponents: [{ productId: 'prd_omelette', quantity: 1 }, { productId: 'prd_tea', quantity: 2 }],
};

async function pulledCombos(api, token) {
  const res = await api.call('GET', '/sync/pull', { token });
  assert.equal(res.status, 200);
  return res.body.data.products.filter((p) => p.isCombo);
}

test('combo writes: catalog editors only, per role', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  for (const [pin, status] of [['1111', 201], ['2222', 201], ['3333', 201], ['4444', 403], ['5555', 403]]) {
    const token = await signIn(api, pin);
    const body = { ...COMBO, id: `combo-of-${pin}` };
    assert.equal((await api.call('POST', '/menu/products', { token, body })).status, status, `POST as ${pin}`);
    const deleted = await api.call('DELETE', '/menu/products/cmb_pizza_set', { token });
    assert.equal(deleted.status, status === 201 ? (pin === '1111' ? 200 : 404) : 403, `DELETE as ${pin}`);
  }
  assert.equal((await api.call('DELETE', '/menu/products/cmb_pizza_set')).status, 401);
});

test('combo writes: a post replaces the whole combo and a repeat changes nothing', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, '2222');
  for (let i = 0; i < 2; i++) assert.equal((await api.call('POST', '/menu/products', { token, body: COMBO })).status, 201);
  let mine = (await pulledCombos(api, token)).filter((c) => c.id === COMBO.id);
  assert.equal(mine.length, 1);
  assert.equal(mine[0].description, 'Kabab və çay');
  assert.equal(mine[0].price, '10.00');

  const { description, imageUrl, ...bare } = COMBO;
  assert.equal((await api.call('POST', '/menu/products', { token, body: { ...bare, comboComponents: [{ productId: 'prd_tea', quantity: 3 }] } })).status, 201);
  mine = (await pulledCombos(api, token)).filter((c) => c.id === COMBO.id);
  assert.equal(mine[0].description, null);
  assert.equal(mine[0].imageUrl, null);
  assert.deepEqual(mine[0].comboComponents, [{ productId: 'prd_tea', quantity: 3 }]);
});

test('combo writes: refusals store nothing', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, '2222');
  const gone = await api.call('POST', '/menu/products', {
    token,
    body: { name: 'Köhnə', price: 2, categoryId: 'cat_hot' },
  });
  assert.equal(gone.status, 201);
  assert.equal((await api.call('DELETE', `/menu/products/${gone.body.data.id}`, { token })).status, 200);

  const cases = [
    ['an unknown product', 400, { ...COMBO, comboComponents: [{ productId: 'prd_nowhere', quantity: 1 }] }],
    ['a deleted product', 400, { ...COMBO, comboComponents: [{ productId: gone.body.data.id, quantity: 1 }] }],
    ['the id of a product', 409, { ...COMBO, id: 'prd_tea' }],
  ];
  for (const [name, status, body] of cases) {
    assert.equal((await api.call('POST', '/menu/products', { token, body })).status, status, name);
  }
  const combos = await pulledCombos(api, token);
  assert.deepEqual(combos.map((c) => c.id).sort(), ['cmb_business_lunch', 'cmb_pizza_set']);
});

test('combo writes: a delete is soft, listed by the pull, and a second one is 404', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const token = await signIn(api, '2222');
  const other = await signIn(api, '3333', 'other-place');
  assert.equal((await api.call('POST', '/menu/products', { token, body: COMBO })).status, 201);

  // Another restaurant's ids are unknown there.
  assert.equal((await api.call('DELETE', `/menu/products/${COMBO.id}`, { token: other })).status, 404);
  assert.equal((await api.call('DELETE', '/menu/products/cmb_business_lunch', { token: other })).status, 404);

  for (const id of [COMBO.id, 'cmb_business_lunch']) {
    const first = await api.call('DELETE', `/menu/products/${id}`, { token });
    assert.equal(first.status, 200, id);
    assert.equal(typeof first.body.data.deletedAt, 'string');
    assert.equal((await api.call('DELETE', `/menu/products/${id}`, { token })).status, 404, id);
  }
  assert.equal((await api.call('DELETE', '/menu/products/no-such-combo', { token })).status, 404);

  const combos = await pulledCombos(api, token);
  const deleted = combos.filter((c) => c.deletedAt).map((c) => c.id).sort();
  assert.deepEqual(deleted, ['b9d7c1e2-5f0a-4c8e-9a51-0d6f7e3a2b10', 'cmb_business_lunch']);
  // Posted again, the combo is back.
  assert.equal((await api.call('POST', '/menu/products', { token, body: COMBO })).status, 201);
  assert.equal((await pulledCombos(api, token)).find((c) => c.id === COMBO.id).deletedAt, null);
});
