'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function signIn(api, pin, tenantSlug = 'velmora-demo') {
  const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
  assert.equal(res.status, 200);
  return res.body.data.tokens.accessToken;
}

const MANAGER = '2222';
const CASHIER = '3333';
const WAITER = '4444';
const KITCHEN = '5555';

const SAUCE = { name: 'Sarımsaq sousu', price: 1, description: '', isActive: true, categoryIds: ['cat_salads'], productIds: [] };

async function linksOf(api, token, productId) {
  const res = await api.call('GET', '/sync/pull', { token });
  assert.equal(res.status, 200);
  const product = res.body.data.products.find((p) => p.id === productId);
  assert.ok(product, productId);
  return product.modifiers;
}

test('modifiers: a category link reaches its products in the pull; changes and deletes follow', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);

  const made = await api.call('POST', '/menu/modifiers', { token, body: SAUCE });
  assert.equal(made.status, 201);
  const id = made.body.data.id;
  assert.equal(made.body.data.price, '1.00');

  const listed = await api.call('GET', '/menu/modifiers', { token });
  assert.deepEqual(listed.body.data.find((m) => m.id === id).categoryIds, ['cat_salads']);

  // Every product of the category has it, neither required nor preselected.
  let links = await linksOf(api, token, 'prd_greek_salad');
  const link = links.find((l) => l.modifier.id === id);
  assert.deepEqual(link, { modifier: { id, name: 'Sarımsaq sousu', price: '1.00', groupName: null, isActive: true, sortOrder: 0 }, isRequired: false, isDefault: false });
  assert.equal((await linksOf(api, token, 'prd_tea')).some((l) => l.modifier.id === id), false);

  // Moved from the category to one product of another.
  const moved = await api.call('PATCH', `/menu/modifiers/${id}`, { token, body: { ...SAUCE, price: 1.5, categoryIds: [], productIds: ['prd_tea'] } });
  assert.equal(moved.status, 200);
  assert.equal((await linksOf(api, token, 'prd_greek_salad')).some((l) => l.modifier.id === id), false);
  links = await linksOf(api, token, 'prd_tea');
  assert.equal(links.find((l) => l.modifier.id === id).modifier.price, '1.50');

  assert.equal((await api.call('DELETE', `/menu/modifiers/${id}`, { token })).status, 200);
  assert.equal((await linksOf(api, token, 'prd_tea')).some((l) => l.modifier.id === id), false);
  assert.equal((await api.call('GET', '/menu/modifiers', { token })).body.data.some((m) => m.id === id), false);
  assert.equal((await api.call('DELETE', `/menu/modifiers/${id}`, { token })).status, 404);
  assert.equal((await api.call('PATCH', `/menu/modifiers/${id}`, { token, body: SAUCE })).status, 404);
});

test('modifiers: seeded links keep their group and flags, and go when the product is taken off', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const before = await linksOf(api, token, 'prd_margherita');
  const medium = before.find((l) => l.modifier.id === 'mod_size_medium');
  assert.deepEqual(medium, { modifier: { id: 'mod_size_medium', name: 'Orta', price: '1.00', groupName: 'Ölçü', isActive: true, sortOrder: 2 }, isRequired: true, isDefault: true });

  // A seeded modifier edited keeps its flags on the products it still reaches.
  const seeded = (await api.call('GET', '/menu/modifiers', { token })).body.data.find((m) => m.id === 'mod_size_medium');
  const kept = seeded.productIds.filter((p) => p !== 'prd_margherita');
  const changed = await api.call('PATCH', '/menu/modifiers/mod_size_medium', { token, body: { price: 1.2, productIds: kept } });
  assert.equal(changed.status, 200);
  assert.equal((await linksOf(api, token, 'prd_margherita')).some((l) => l.modifier.id === 'mod_size_medium'), false);
  const pepperoni = (await linksOf(api, token, 'prd_pepperoni')).find((l) => l.modifier.id === 'mod_size_medium');
  assert.equal(pepperoni.modifier.price, '1.20');
  assert.equal(pepperoni.modifier.groupName, 'Ölçü');
  assert.equal(pepperoni.isDefault, true);
});

test('modifiers: only managers; another restaurant sees neither the list nor the ids', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const manager = await signIn(api, MANAGER);
  for (const [pin, role] of [[CASHIER, 'cashier'], [WAITER, 'waiter'], [KITCHEN, 'kitchen']]) {
    const token = await signIn(api, pin);
    for (const [method, path, body] of [
      ['GET', '/menu/modifiers'],
      ['POST', '/menu/modifiers', SAUCE],
      ['PATCH', '/menu/modifiers/mod_bacon', SAUCE],
      ['DELETE', '/menu/modifiers/mod_bacon'],
    ]) {
      assert.equal((await api.call(method, path, { token, body })).status, 403, `${role} ${method} ${path}`);
    }
  }
  assert.equal((await api.call('GET', '/menu/modifiers')).status, 401);

  const otherOwner = await signIn(api, '9090', 'other-place');
  assert.deepEqual((await api.call('GET', '/menu/modifiers', { token: otherOwner })).body.data, []);
  assert.equal((await api.call('PATCH', '/menu/modifiers/mod_bacon', { token: otherOwner, body: { name: 'X' } })).status, 404);
  assert.equal((await api.call('DELETE', '/menu/modifiers/mod_bacon', { token: otherOwner })).status, 404);
  // Its own links name only its own categories and products.
  const foreign = await api.call('POST', '/menu/modifiers', { token: otherOwner, body: { ...SAUCE } });
  assert.equal(foreign.status, 400);
  assert.match(foreign.body.message, /cat_salads/);
  assert.equal((await api.call('GET', '/menu/modifiers', { token: manager })).body.data.some((m) => m.id === 'mod_bacon'), true);
});

test('modifiers: bodies the server refuses, each with its message', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const cases = [
    [{ ...SAUCE, name: '  ' }, /"name" is required/],
    [{ ...SAUCE, price: -1 }, /"price"/],
    [{ ...SAUCE, price: 1000000 }, /"price"/],
    [{ ...SAUCE, price: 1.005 }, /two decimals/],
    [{ ...SAUCE, price: '1.00' }, /"price"/],
    [{ ...SAUCE, isActive: 'yes' }, /"isActive"/],
    [{ ...SAUCE, description: 'x'.repeat(201) }, /"description"/],
    [{ ...SAUCE, categoryIds: 'cat_salads' }, /"categoryIds"/],
    [{ ...SAUCE, categoryIds: ['cat_nowhere'] }, /unknown category "cat_nowhere"/],
    [{ ...SAUCE, productIds: ['prd_nowhere'] }, /unknown product "prd_nowhere"/],
  ];
  for (const [body, message] of cases) {
    const res = await api.call('POST', '/menu/modifiers', { token, body });
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.match(res.body.message, message);
  }
  const patched = await api.call('PATCH', '/menu/modifiers/mod_bacon', { token, body: { price: 'free' } });
  assert.equal(patched.status, 400);
  assert.equal((await api.call('GET', '/menu/modifiers', { token })).body.data.find((m) => m.id === 'mod_bacon').price, '2.00');
});

test('modifiers: a create repeated with its key makes one modifier', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const headers = { 'Idempotency-Key': 'mod-1' };
  const first = await api.call('POST', '/menu/modifiers', { token, body: SAUCE, headers });
  const again = await api.call('POST', '/menu/modifiers', { token, body: SAUCE, headers });
  const other = await api.call('POST', '/menu/modifiers', { token, body: SAUCE, headers: { 'Idempotency-Key': 'mod-2' } });
  assert.equal(first.status, 201);
  assert.deepEqual(again, first);
  assert.notEqual(other.body.data.id, first.body.data.id);
  const named = (await api.call('GET', '/menu/modifiers', { token })).body.data.filter((m) => m.name === 'Sarımsaq sousu' && m.price === '1.00');
  assert.equal(named.length, 2);
});

test('modifiers: an order line is priced with the modifier as it stands when pushed; kept lines stay', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const manager = await signIn(api, MANAGER);
  const cashier = await signIn(api, CASHIER);
  const pizza = (await api.call('GET', '/sync/pull', { token: manager })).body.data.products.find((p) => p.id === 'prd_pepperoni');
  const base = Number(pizza.price);
  const push = async (clientId, sentPrice) => {
    const modifiers = [{ id: 'mod_size_medium', name: 'Orta', price: sentPrice }];
    const items = [{ clientItemId: `${clientId}-l`, productId: 'prd_pepperoni', quantity: 1.0, discountPercent: 0.0, modifiers, notes: null }];
    const body = { deviceId: 'pos-1', items: [{ clientId, entityType: 'order', operation: 'create', payload: { orderType: 'DINE_IN', tableId: null, items } }] };
    assert.equal((await api.call('POST', '/sync/push', { token: cashier, body })).status, 200);
    return (await api.call('GET', `/orders/${encodeURIComponent(clientId)}`, { token: cashier })).body.data;
  };
  // The seeded price, whatever the till sent.
  assert.equal(Number((await push('o-1', 9)).items[0].unitPrice), base + 1);
  assert.equal((await api.call('PATCH', '/menu/modifiers/mod_size_medium', { token: manager, body: { price: 1.2 } })).status, 200);
  assert.equal(Number((await push('o-2', 1)).items[0].unitPrice), base + 1.2);
  assert.equal(Number((await api.call('GET', '/orders/o-1', { token: cashier })).body.data.items[0].unitPrice), base + 1);
  // One made at the tills too, as last changed.
  const made = await api.call('POST', '/menu/modifiers', { token: manager, body: { ...SAUCE, price: 0.5 } });
  assert.equal(made.status, 201);
  assert.equal((await api.call('PATCH', `/menu/modifiers/${made.body.data.id}`, { token: manager, body: { ...SAUCE, price: 0.7 } })).status, 200);
  const modifiers = [{ id: made.body.data.id, name: 'Sarımsaq sousu', price: 0.5 }];
  const items = [{ clientItemId: 'o-3-l', productId: 'prd_pepperoni', quantity: 1.0, discountPercent: 0.0, modifiers, notes: null }];
  const body = { deviceId: 'pos-1', items: [{ clientId: 'o-3', entityType: 'order', operation: 'create', payload: { orderType: 'DINE_IN', tableId: null, items } }] };
  assert.equal((await api.call('POST', '/sync/push', { token: cashier, body })).status, 200);
  assert.equal(Number((await api.call('GET', '/orders/o-3', { token: cashier })).body.data.items[0].unitPrice), base + 0.7);
});
