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

const PNG = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(64, 7)]);
const JPEG = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), Buffer.alloc(64, 9)]);

async function pull(api, token) {
  const res = await api.call('GET', '/sync/pull', { token });
  assert.equal(res.status, 200);
  return res.body.data;
}

// A multipart/form-data upload of `parts` ([{ name, filename, type, bytes }]).
async function upload(api, token, parts) {
  const boundary = 'test-boundary-1234';
  const pieces = [];
  for (const p of parts) {
    pieces.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${p.name}"; filename="${p.filename}"\r\nContent-Type: ${p.type}\r\n\r\n`));
    pieces.push(p.bytes, Buffer.from('\r\n'));
  }
  pieces.push(Buffer.from(`--${boundary}--\r\n`));
  const res = await fetch(`${api.baseUrl}/storage/upload`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    body: Buffer.concat(pieces),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : undefined };
}

test('catalog: a manager creates, changes and deletes; the pull follows', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);

  const category = await api.call('POST', '/menu/categories', { token, body: { name: ' Şirniyyat ', color: '#F5A623', vatRate: 18, sortOrder: 20 } });
  assert.equal(category.status, 201);
  const categoryId = category.body.data.id;
  const product = await api.call('POST', '/menu/products', {
    token,
    body: { name: 'Paxlava', price: 4.5, categoryId, vatRate: 18, trackStock: false, isActive: true },
  });
  assert.equal(product.status, 201);
  const productId = product.body.data.id;

  let data = await pull(api, token);
  assert.equal(data.categories.find((c) => c.id === categoryId).name, 'Şirniyyat');
  const listed = data.products.find((p) => p.id === productId);
  assert.equal(listed.price, '4.50');
  assert.equal(listed.categoryId, categoryId);
  assert.equal(listed.deletedAt, null);

  const changed = await api.call('PATCH', `/menu/products/${productId}`, {
    token,
    body: { name: 'Paxlava', price: 5, categoryId: null, description: '', vatRate: 18, unit: '', trackStock: false },
  });
  assert.equal(changed.status, 200);
  data = await pull(api, token);
  assert.equal(data.products.find((p) => p.id === productId).price, '5.00');
  assert.equal(data.products.find((p) => p.id === productId).categoryId, null);

  // A seeded category goes; its products stay, out of it, and both are listed.
  assert.equal((await api.call('DELETE', '/menu/categories/cat_hot', { token })).status, 200);
  assert.equal((await api.call('DELETE', `/menu/products/${productId}`, { token })).status, 200);
  data = await pull(api, token);
  assert.ok(data.categories.find((c) => c.id === 'cat_hot').deletedAt);
  assert.ok(data.products.find((p) => p.id === productId).deletedAt);
  assert.ok(data.products.filter((p) => !p.isCombo).every((p) => p.categoryId !== 'cat_hot'));
  // Gone is gone: a second delete or a change is 404.
  assert.equal((await api.call('DELETE', `/menu/products/${productId}`, { token })).status, 404);
  assert.equal((await api.call('PATCH', '/menu/categories/cat_hot', { token, body: { name: 'x' } })).status, 404);
});

test('catalog: a repeated create with the same key makes one record', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, CASHIER);
  const body = { name: 'Ev limonadı (nanəli)', price: 3, vatRate: 18, trackStock: false, isActive: true };
  const first = await api.call('POST', '/menu/products', { token, body, headers: { 'Idempotency-Key': 'k-1' } });
  const again = await api.call('POST', '/menu/products', { token, body, headers: { 'Idempotency-Key': 'k-1' } });
  const other = await api.call('POST', '/menu/products', { token, body, headers: { 'Idempotency-Key': 'k-2' } });
  assert.equal(first.status, 201);
  assert.deepEqual(again, first);
  assert.notEqual(other.body.data.id, first.body.data.id);
  const named = (await pull(api, token)).products.filter((p) => p.name === 'Ev limonadı (nanəli)');
  assert.equal(named.length, 2);
});

test('catalog: roles, refusals and another restaurant', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const waiter = await signIn(api, WAITER);
  const kitchen = await signIn(api, KITCHEN);
  const cashier = await signIn(api, CASHIER);
  const other = await signIn(api, '3333', 'other-place');

  const writes = [
    ['POST', '/menu/categories', { name: 'X', vatRate: 0, sortOrder: 1 }],
    ['PATCH', '/menu/categories/cat_hot', { name: 'X' }],
    ['DELETE', '/menu/categories/cat_hot', undefined],
    ['POST', '/menu/products', { name: 'X', price: 1, vatRate: 0, trackStock: false, isActive: true }],
    ['PATCH', '/menu/products/prd_tea', { name: 'X' }],
    ['DELETE', '/menu/products/prd_tea', undefined],
  ];
  for (const token of [waiter, kitchen]) {
    for (const [method, path, body] of writes) {
      assert.equal((await api.call(method, path, { token, body })).status, 403, `${method} ${path}`);
    }
  }
  // The kitchen display keeps its stop limits.
  assert.equal((await api.call('PATCH', '/menu/products/prd_tea', { token: kitchen, body: { stopLimit: 3 } })).status, 200);

  // Another restaurant's ids are unknown to it.
  assert.equal((await api.call('PATCH', '/menu/products/prd_tea', { token: other, body: { name: 'X' } })).status, 404);
  assert.equal((await api.call('DELETE', '/menu/categories/cat_hot', { token: other })).status, 404);

  const refused = [
    ['POST', '/menu/categories', { name: '  ', vatRate: 0, sortOrder: 1 }, 'name'],
    ['POST', '/menu/categories', { name: 'X', vatRate: 101, sortOrder: 1 }, 'vatRate'],
    ['POST', '/menu/categories', { name: 'X', color: 'red', vatRate: 0, sortOrder: 1 }, 'color'],
    ['POST', '/menu/categories', { name: 'X', vatRate: 0, sortOrder: 1.5 }, 'sortOrder'],
    ['POST', '/menu/products', { name: 'X', price: -1, vatRate: 0, trackStock: false }, 'price'],
    ['POST', '/menu/products', { name: 'X', price: 1.234, vatRate: 0, trackStock: false }, 'price'],
    ['POST', '/menu/products', { name: 'X', price: '1.00', vatRate: 0, trackStock: false }, 'price'],
    ['POST', '/menu/products', { name: 'X', price: 1, vatRate: 0, categoryId: 'cat_nope', trackStock: false }, 'cat_nope'],
    ['PATCH', '/menu/products/prd_tea', { trackStock: 'yes' }, 'trackStock'],
  ];
  for (const [method, path, body, named] of refused) {
    const res = await api.call(method, path, { token: cashier, body });
    assert.equal(res.status, 400, `${method} ${JSON.stringify(body)}`);
    assert.match(res.body.message, new RegExp(named));
  }

  // A product a combo holds stays, and the answer names the combo.
  const held = await api.call('DELETE', '/menu/products/prd_kebab', { token: cashier });
  assert.equal(held.status, 409);
  assert.match(held.body.message, /Biznes nahar/);
  assert.equal((await pull(api, cashier)).products.find((p) => p.id === 'prd_kebab').deletedAt, null);
});

test('storage: a picture is kept and served as what it is', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);

  const res = await upload(api, token, [{ name: 'file', filename: 'baklava.png', type: 'image/png', bytes: PNG }]);
  assert.equal(res.status, 201);
  const url = res.body.data.url;
  assert.ok(url.startsWith(`${api.baseUrl}/storage/files/`), url);
  assert.ok(!url.includes('baklava'));
  const served = await fetch(url); // no token
  assert.equal(served.status, 200);
  assert.equal(served.headers.get('content-type'), 'image/png');
  assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
  assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);

  const largest = Buffer.concat([JPEG, Buffer.alloc(4 * 1024 * 1024 - JPEG.length)]);
  assert.equal((await upload(api, token, [{ name: 'file', filename: 'a.jpg', type: 'image/jpeg', bytes: largest }])).status, 201);
  const cases = [
    ['a byte past 4 MiB', [{ name: 'file', filename: 'a.jpg', type: 'image/jpeg', bytes: Buffer.concat([largest, Buffer.alloc(1)]) }], 413],
    ['a text file called png', [{ name: 'file', filename: 'a.png', type: 'image/png', bytes: Buffer.from('hello') }], 415],
    ['a JPEG declared as PNG', [{ name: 'file', filename: 'a.png', type: 'image/png', bytes: JPEG }], 415],
    ['an SVG', [{ name: 'file', filename: 'a.svg', type: 'image/svg+xml', bytes: Buffer.from('<svg/>') }], 415],
    ['another field', [{ name: 'picture', filename: 'a.png', type: 'image/png', bytes: PNG }], 400],
    ['two files', [{ name: 'file', filename: 'a.png', type: 'image/png', bytes: PNG }, { name: 'file', filename: 'b.png', type: 'image/png', bytes: PNG }], 400],
  ];
  for (const [what, parts, status] of cases) {
    assert.equal((await upload(api, token, parts)).status, status, what);
  }
  const waiter = await signIn(api, WAITER);
  assert.equal((await upload(api, waiter, [{ name: 'file', filename: 'a.png', type: 'image/png', bytes: PNG }])).status, 403);
  assert.equal((await fetch(`${api.baseUrl}/storage/files/nothing.png`)).status, 404);
});

test('catalog: orders name their lines from the menu of the moment and keep them', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = await signIn(api, CASHIER);
  const created = await api.call('POST', '/menu/products', { token, body: { name: 'Qovurma evdən', price: 7.25, vatRate: 18, trackStock: false, isActive: true } });
  const productId = created.body.data.id;
  const push = async (clientId, clientItemId) => {
    const items = [{ clientItemId, productId, quantity: 1.0, discountPercent: 0.0, modifiers: [], notes: null }];
    const body = { deviceId: 'pos-1', items: [{ clientId, entityType: 'order', operation: 'create', payload: { orderType: 'DINE_IN', tableId: null, subtotal: 7.25, totalAmount: 7.25, items } }] };
    const res = await api.call('POST', '/sync/push', { token, body });
    assert.equal(res.status, 200);
    return (await api.call('GET', `/orders/${encodeURIComponent(clientId)}`, { token })).body.data;
  };
  const first = await push('o-1', 'l-1');
  assert.equal(first.items[0].productName, 'Qovurma evdən');
  assert.equal(Number(first.items[0].unitPrice), 7.25);

  await api.call('PATCH', `/menu/products/${productId}`, { token, body: { name: 'Qovurma', price: 8 } });
  const second = await push('o-2', 'l-2');
  assert.equal(second.items[0].productName, 'Qovurma');
  const kept = (await api.call('GET', '/orders/o-1', { token })).body.data;
  assert.equal(kept.items[0].productName, 'Qovurma evdən');
  assert.equal(Number(kept.items[0].unitPrice), 7.25);
});

test('catalog: the control channel seeds plain products that the pull lists and the tills can edit', async (t) => {
  const api = await startServer({ control: true, seed: twoTenantSeed() });
  t.after(() => api.close());
  const token = await signIn(api, MANAGER);
  const before = (await pull(api, token)).products.length;
  const seeded = await api.call('POST', '/control/menu/seed', { body: { count: 250 } });
  assert.equal(seeded.status, 200);
  const ids = seeded.body.data.ids;
  assert.equal(new Set(ids).size, 250);

  const listed = (await pull(api, token)).products;
  assert.equal(listed.length, before + 250);
  const first = listed.find((p) => p.id === ids[0]);
  assert.deepEqual([first.name, Number(first.price), first.categoryId, first.isCombo, first.deletedAt], ['Məhsul 0', 1, null, false, null]);
  assert.equal(Number(listed.find((p) => p.id === ids[41]).price), 2);
  const changed = await api.call('PATCH', `/menu/products/${ids[7]}`, { token, body: { price: 9.5 } });
  assert.equal(changed.status, 200);
  assert.equal(Number(changed.body.data.price), 9.5);

  // Another restaurant's menu is its own; bodies that cannot be used add nothing.
  const other = await signIn(api, '9090', 'other-place');
  assert.equal((await api.call('POST', '/control/menu/seed', { body: { count: 3, tenantId: 'tnt_other_0002' } })).status, 200);
  assert.equal((await pull(api, other)).products.length, 3);
  for (const body of [{}, { count: -1 }, { count: 100001 }, { count: 2.5 }, { count: '5' }]) {
    assert.equal((await api.call('POST', '/control/menu/seed', { body })).status, 400, JSON.stringify(body));
  }
  assert.equal((await pull(api, token)).products.length, before + 250);
});

test('catalog: without the control channel there is no seeding', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  assert.equal((await api.call('POST', '/control/menu/seed', { body: { count: 1 } })).status, 404);
});
