'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const OWNER = '1111';
const MANAGER = '2222';
const CASHIER = '3333';
const WAITER = '4444';
const KITCHEN = '5555';

async function stopList(api, token, query = '') {
  const res = await api.call('GET', `/menu/products/stop-list${query}`, { token });
  assert.equal(res.status, 200);
  return res.body.data;
}

test('stop list: narrowed by name in any case, category and kitchen', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const kitchen = await signIn(api, KITCHEN);

  const cases = [
    { query: '', includes: ['prd_plov', 'prd_tea', 'prd_baklava'] },
    { query: '?search=%C5%9EAH', only: ['prd_plov'] },
    { query: '?search=SEZAR', only: ['prd_caesar'] },
    { query: '?categoryId=cat_drinks', includes: ['prd_tea', 'prd_cola'], each: (p) => p.categoryName === 'İçkilər' },
    { query: '?kitchenId=pastry', includes: ['prd_baklava'], each: (p) => p.kitchenName === 'Qənnadı' },
    { query: '?kitchenId=kitchen&search=kabab', only: ['prd_kebab'] },
    { query: '?categoryId=cat_drinks&kitchenId=kitchen', only: [] },
  ];
  for (const c of cases) {
    const found = await stopList(api, kitchen, c.query);
    const ids = found.map((p) => p.id);
    if (c.only) assert.deepEqual(ids.sort(), [...c.only].sort(), c.query);
    for (const id of c.includes ?? []) assert.ok(ids.includes(id), `${c.query} ${id}`);
    if (c.each) assert.ok(found.every(c.each), c.query);
  }
  const [plov] = await stopList(api, kitchen, '?search=plov');
  assert.deepEqual(plov, { id: 'prd_plov', name: 'Şah plov', categoryName: 'İsti yeməklər', kitchenName: 'Mətbəx', stopLimit: null });

  const categories = await api.call('GET', '/menu/categories', { token: kitchen });
  assert.equal(categories.status, 200);
  assert.deepEqual(categories.body.data.map((c) => c.id).slice(0, 4), ['cat_hot', 'cat_salads', 'cat_drinks', 'cat_desserts']);
  assert.ok(categories.body.data.every((c) => typeof c.name === 'string' && c.deletedAt === null));
});

test('stop limit: who may set it, what is refused, and where it shows', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const tokens = {
    OWNER: await signIn(api, OWNER),
    MANAGER: await signIn(api, MANAGER),
    CASHIER: await signIn(api, CASHIER),
    WAITER: await signIn(api, WAITER),
    KITCHEN: await signIn(api, KITCHEN),
  };
  const other = await signIn(api, '9090', 'other-place');
  const patch = (token, body, id = 'prd_plov') => api.call('PATCH', `/menu/products/${id}`, { token, body });

  const roles = [
    ['KITCHEN', 200],
    ['OWNER', 200],
    ['MANAGER', 200],
    ['CASHIER', 403],
    ['WAITER', 403],
  ];
  for (const [role, status] of roles) {
    assert.equal((await patch(tokens[role], { stopLimit: 4 })).status, status, role);
  }

  const bodies = [
    [{ stopLimit: 0 }, 200],
    [{ stopLimit: 100000 }, 200],
    [{ stopLimit: null }, 200],
    [{ stopLimit: -3 }, 400],
    [{ stopLimit: 100001 }, 400],
    [{ stopLimit: 2.5 }, 400],
    [{ stopLimit: '5' }, 400],
    // Anything besides the limit is a catalog edit, which the kitchen may not make.
    [{ stopLimit: 1, name: 'X' }, 403],
  ];
  for (const [body, status] of bodies) {
    assert.equal((await patch(tokens.KITCHEN, body)).status, status, JSON.stringify(body));
  }
  assert.equal((await patch(tokens.KITCHEN, { stopLimit: 1 }, 'prd_nope')).status, 404);
  assert.equal((await patch(other, { stopLimit: 1 })).status, 404);

  assert.equal((await patch(tokens.KITCHEN, { stopLimit: 0 })).status, 200);
  const [plov] = await stopList(api, tokens.KITCHEN, '?search=plov');
  assert.equal(plov.stopLimit, 0);
  const pulled = await api.call('GET', '/sync/pull', { token: tokens.CASHIER });
  const products = pulled.body.data.products;
  assert.equal(products.find((p) => p.id === 'prd_plov').stopLimit, 0);
  assert.equal(products.find((p) => p.id === 'prd_tea').stopLimit, null);
});

test('a stop of 0 takes the product off sale in the pulled menu until it is lifted', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const kitchen = await signIn(api, KITCHEN);
  const cashier = await signIn(api, CASHIER);
  const manager = await signIn(api, MANAGER);
  const pulled = async (id) => (await api.call('GET', '/sync/pull', { token: cashier })).body.data.products.find((p) => p.id === id);
  const stop = async (token, body, id = 'prd_plov') => {
    const res = await api.call('PATCH', `/menu/products/${id}`, { token, body });
    assert.equal(res.status, 200, JSON.stringify(res.body));
  };

  const limits = [
    [0, false],
    [3, true],
    [0, false],
    [null, true],
  ];
  for (const [stopLimit, sellable] of limits) {
    await stop(kitchen, { stopLimit });
    const plov = await pulled('prd_plov');
    assert.equal(plov.isActive, sellable, `stopLimit ${stopLimit}`);
    assert.equal(plov.stopLimit, stopLimit);
  }
  assert.equal((await pulled('prd_tea')).isActive, true, 'the other products stay on sale');

  // The stop is the kitchen's: a manager's edit of the product does not lift
  // it, and lifting it does not put back a product the managers took off sale.
  await stop(kitchen, { stopLimit: 0 });
  await stop(manager, { name: 'Şah plov', isActive: true });
  assert.equal((await pulled('prd_plov')).isActive, false);
  await stop(manager, { isActive: false });
  await stop(kitchen, { stopLimit: null });
  assert.equal((await pulled('prd_plov')).isActive, false);
});
