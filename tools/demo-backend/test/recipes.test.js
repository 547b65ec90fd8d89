'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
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

// Tea takes sugar (kq) and milk (litr); both are tracked stock-only items.
function teaRecipe(extra = {}) {
  return {
    productId: 'prd_tea',
    yieldQuantity: 1.0,
    ingredients: [
      { productId: 'stk_sugar', quantity: 0.018, unit: 'kq' },
      { productId: 'stk_milk', quantity: 0.05 },
    ],
    ...extra,
  };
}

test('recipes: managers make, read, change and delete them; other roles get 403', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  for (const pin of [CASHIER, WAITER, KITCHEN]) {
    const token = await signIn(api, pin);
    const refusals = [
      ['GET', '/inventory/recipes', undefined],
      ['POST', '/inventory/recipes', teaRecipe()],
      ['PATCH', '/inventory/recipes/rcp_x', { yieldQuantity: 2.0 }],
      ['DELETE', '/inventory/recipes/rcp_x', undefined],
    ];
    for (const [method, path, body] of refusals) {
      assert.equal((await api.call(method, path, { token, body })).status, 403, `${pin} ${method} ${path}`);
    }
  }
  assert.equal((await api.call('GET', '/inventory/recipes')).status, 401);

  const owner = await signIn(api, OWNER);
  const manager = await signIn(api, MANAGER);
  const made = await api.call('POST', '/inventory/recipes', { token: manager, body: teaRecipe({ notes: 'dəmlə' }) });
  assert.equal(made.status, 201, JSON.stringify(made.body));
  const recipe = made.body.data;
  assert.equal(recipe.productId, 'prd_tea');
  assert.equal(recipe.yieldQuantity, 1);
  assert.equal(recipe.notes, 'dəmlə');
  // A line without a unit is stored in its item's unit.
  assert.deepEqual(recipe.ingredients.map((l) => [l.productId, l.quantity, l.unit]), [
    ['stk_sugar', 0.018, 'kq'],
    ['stk_milk', 0.05, 'litr'],
  ]);

  const changed = await api.call('PATCH', `/inventory/recipes/${recipe.id}`, {
    token: owner,
    body: { yieldQuantity: 10.0, notes: '', ingredients: [{ productId: 'stk_sugar', quantity: 0.2 }] },
  });
  assert.equal(changed.status, 200, JSON.stringify(changed.body));
  const listed = (await api.call('GET', '/inventory/recipes', { token: owner })).body.data;
  assert.equal(listed.length, 1);
  assert.equal(listed[0].productId, 'prd_tea');
  assert.equal(listed[0].yieldQuantity, 10);
  assert.equal(listed[0].notes, null);
  assert.deepEqual(listed[0].ingredients.map((l) => [l.productId, l.quantity]), [['stk_sugar', 0.2]]);

  assert.equal((await api.call('DELETE', `/inventory/recipes/${recipe.id}`, { token: manager })).status, 200);
  assert.deepEqual((await api.call('GET', '/inventory/recipes', { token: manager })).body.data, []);
  assert.equal((await api.call('DELETE', `/inventory/recipes/${recipe.id}`, { token: manager })).status, 404);
  assert.equal((await api.call('PATCH', `/inventory/recipes/${recipe.id}`, { token: manager, body: { yieldQuantity: 1.0 } })).status, 404);
});

test('recipes: each check refuses with 400 naming the line, and nothing is stored', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const line = (productId, quantity, extra = {}) => ({ productId, quantity, ...extra });
  const cases = [
    ['no product', teaRecipe({ productId: undefined }), '"productId"'],
    ['an unknown product', teaRecipe({ productId: 'prd_nope' }), '"productId"'],
    ['a stock-only item as the product', teaRecipe({ productId: 'stk_milk', ingredients: [line('stk_sugar', 1)] }), '"productId"'],
    ['no yield', teaRecipe({ yieldQuantity: undefined }), '"yieldQuantity"'],
    ['yield 0', teaRecipe({ yieldQuantity: 0 }), '"yieldQuantity"'],
    ['a negative yield', teaRecipe({ yieldQuantity: -1 }), '"yieldQuantity"'],
    ['a yield as text', teaRecipe({ yieldQuantity: '1' }), '"yieldQuantity"'],
    ['no ingredient list', teaRecipe({ ingredients: undefined }), '"ingredients"'],
    ['a line that is no object', teaRecipe({ ingredients: ['stk_sugar'] }), '"ingredients[0]"'],
    ['an unknown item', teaRecipe({ ingredients: [line('stk_sugar', 1), line('stk_nope', 1)] }), '"ingredients[1].productId"'],
    ['an untracked menu product', teaRecipe({ ingredients: [line('prd_plov', 1)] }), '"ingredients[0].productId"'],
    ['the product itself', teaRecipe({ productId: 'prd_ayran', ingredients: [line('prd_ayran', 1)] }), '"ingredients[0].productId"'],
    ['an item twice', teaRecipe({ ingredients: [line('stk_sugar', 1), line('stk_milk', 1), line('stk_sugar', 2)] }), '"ingredients[2].productId"'],
    ['quantity 0', teaRecipe({ ingredients: [line('stk_sugar', 0)] }), '"ingredients[0].quantity"'],
    ['a negative quantity', teaRecipe({ ingredients: [line('stk_sugar', -0.5)] }), '"ingredients[0].quantity"'],
    ['four decimals', teaRecipe({ ingredients: [line('stk_sugar', 0.0185)] }), '"ingredients[0].quantity"'],
    ['a quantity as text', teaRecipe({ ingredients: [line('stk_sugar', '0.018')] }), '"ingredients[0].quantity"'],
    ['another unit than the item\'s', teaRecipe({ ingredients: [line('stk_sugar', 18, { unit: 'q' })] }), '"ingredients[0].unit"'],
    ['notes that are no text', teaRecipe({ notes: 5 }), '"notes"'],
  ];
  for (const [what, body, named] of cases) {
    const res = await api.call('POST', '/inventory/recipes', { token, body });
    assert.equal(res.status, 400, what);
    assert.ok(res.body.message.includes(named), `${what}: ${res.body.message}`);
  }
  assert.deepEqual((await api.call('GET', '/inventory/recipes', { token })).body.data, []);

  // A change is checked the same way and leaves the recipe as it was.
  const recipe = (await api.call('POST', '/inventory/recipes', { token, body: teaRecipe() })).body.data;
  const changes = [
    [{ yieldQuantity: 0 }, '"yieldQuantity"'],
    [{ ingredients: [line('prd_tea', 1)] }, '"ingredients[0].productId"'],
    [{ productId: 'prd_ayran' }, '"productId"'],
  ];
  for (const [body, named] of changes) {
    const res = await api.call('PATCH', `/inventory/recipes/${recipe.id}`, { token, body });
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.ok(res.body.message.includes(named), res.body.message);
  }
  const kept = (await api.call('GET', '/inventory/recipes', { token })).body.data;
  assert.deepEqual(kept, [recipe]);
});

test('recipes: one per product (409 "Unique"); a create repeated under its key gives the first recipe', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const headers = { 'Idempotency-Key': 'editor-1' };
  const first = await api.call('POST', '/inventory/recipes', { token, body: teaRecipe(), headers });
  assert.equal(first.status, 201);
  const repeated = await api.call('POST', '/inventory/recipes', { token, body: teaRecipe(), headers });
  assert.equal(repeated.status, 201);
  assert.deepEqual(repeated.body, first.body);

  const second = await api.call('POST', '/inventory/recipes', { token, body: teaRecipe(), headers: { 'Idempotency-Key': 'editor-2' } });
  assert.equal(second.status, 409);
  assert.match(second.body.message, /Unique/);
  assert.equal((await api.call('GET', '/inventory/recipes', { token })).body.data.length, 1);
});

test('recipes: each restaurant sees only its own; another restaurant\'s ids are 404', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const demo = await signIn(api, MANAGER);
  const other = await signIn(api, '9090', 'other-place');
  const recipe = (await api.call('POST', '/inventory/recipes', { token: demo, body: teaRecipe() })).body.data;

  assert.deepEqual((await api.call('GET', '/inventory/recipes', { token: other })).body.data, []);
  assert.equal((await api.call('PATCH', `/inventory/recipes/${recipe.id}`, { token: other, body: { yieldQuantity: 2.0 } })).status, 404);
  assert.equal((await api.call('DELETE', `/inventory/recipes/${recipe.id}`, { token: other })).status, 404);
  // The demo restaurant's menu and stock are not the other's to use.
  const res = await api.call('POST', '/inventory/recipes', { token: other, body: teaRecipe() });
  assert.equal(res.status, 400);
  assert.equal((await api.call('GET', '/inventory/recipes', { token: demo })).body.data.length, 1);
});

test('recipes: a product a recipe takes cannot be deleted; a recipe\'s own product can, and the recipe stays', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const body = teaRecipe({ ingredients: [{ productId: 'prd_water', quantity: 1 }] });
  const recipe = (await api.call('POST', '/inventory/recipes', { token, body })).body.data;

  const refused = await api.call('DELETE', '/menu/products/prd_water', { token });
  assert.equal(refused.status, 409);
  assert.match(refused.body.message, /Çay \(armudu stəkan\)/);

  assert.equal((await api.call('DELETE', '/menu/products/prd_tea', { token })).status, 200);
  const kept = (await api.call('GET', '/inventory/recipes', { token })).body.data;
  assert.deepEqual(kept.map((r) => [r.id, r.productId, r.product]), [[recipe.id, 'prd_tea', null]]);

  assert.equal((await api.call('DELETE', `/inventory/recipes/${recipe.id}`, { token })).status, 200);
  assert.equal((await api.call('DELETE', '/menu/products/prd_water', { token })).status, 200);
});

test('recipes: an item\'s unit stays while a movement or a recipe holds a quantity in it', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const newItem = async (name) => {
    const made = await api.call('POST', '/inventory/stock/products', { token, body: { name, unit: 'q' } });
    assert.equal(made.status, 201, JSON.stringify(made.body));
    return made.body.data.id;
  };
  const setUnit = (id, unit) => api.call('PATCH', `/inventory/stock/config/${id}`, { token, body: { reorderPoint: 0, unit } });
  const unitOf = async (id) => {
    const items = (await api.call('GET', '/inventory/stock', { token })).body.data;
    return items.find((item) => item.id === id).unit;
  };

  // Nothing holds a quantity of a new item yet: its unit may change.
  const fresh = await newItem('Darçın');
  assert.equal((await setUnit(fresh, 'kq')).status, 200);
  assert.equal(await unitOf(fresh), 'kq');

  const bought = await newItem('Hil');
  const purchase = await api.call('POST', '/inventory/stock/movements', {
    token,
    body: { productId: bought, type: 'PURCHASE', quantity: 500, unitCost: 0.01, occurredAt: new Date().toISOString() },
  });
  assert.equal(purchase.status, 201, JSON.stringify(purchase.body));

  const used = await newItem('Zəfəran');
  const recipe = await api.call('POST', '/inventory/recipes', {
    token,
    body: { productId: 'prd_tea', yieldQuantity: 1.0, ingredients: [{ productId: used, quantity: 2 }] },
  });
  assert.equal(recipe.status, 201, JSON.stringify(recipe.body));

  for (const [id, why] of [[bought, /movements/], [used, new RegExp(recipe.body.data.id)]]) {
    const refused = await setUnit(id, 'kq');
    assert.equal(refused.status, 409, JSON.stringify(refused.body));
    assert.match(refused.body.message, why);
    assert.equal(await unitOf(id), 'q');
    // The same unit written again is no change.
    assert.equal((await setUnit(id, 'q')).status, 200);
  }
  // A seeded item holds its opening stock in its unit.
  assert.equal((await setUnit('stk_sugar', 'q')).status, 409);

  // Once the recipe is gone and nothing else holds it, the unit may change.
  assert.equal((await api.call('DELETE', `/inventory/recipes/${recipe.body.data.id}`, { token })).status, 200);
  assert.equal((await setUnit(used, 'kq')).status, 200);
});
