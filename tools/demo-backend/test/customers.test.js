'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

// PINs of the seeded demo members, and the other restaurant's cashier.
const PINS = { OWNER: '1111', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555' };

async function customerServer(t) {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const signIn = async (pin, tenantSlug = 'velmora-demo') => {
    const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
    assert.equal(res.status, 200, `sign-in with ${pin}`);
    return res.body.data.tokens.accessToken;
  };
  const token = await signIn(PINS.CASHIER);
  const other = await signIn('3333', 'other-place');
  return { api, token, other, signIn };
}

const AYSEL = {
  fullName: 'Aysel Məmmədova',
  companyName: 'Nar MMC',
  phone: '+994 50 123 45 67',
  email: 'Aysel@Example.az',
  address: 'Bakı, Nizami küç. 12',
  addresses: [{ label: 'Ev', address: 'Bakı, Nizami küç. 12', landmark: 'Metro', isDefault: true }],
};

test('customers: created, found by what was typed, and read back with addresses', async (t) => {
  const { api, token } = await customerServer(t);
  const made = await api.call('POST', '/customers', { token, body: AYSEL });
  assert.equal(made.status, 201);
  const id = made.body.data.id;
  assert.equal(typeof id, 'string');
  await api.call('POST', '/customers', { token, body: { fullName: 'Orxan', phone: '055-111-22' } });

  // The sync push's offline customer is listed beside the posted ones.
  const pushed = await api.call('POST', '/sync/push', {
    token,
    body: { deviceId: 'pos-1', items: [{ clientId: 'c-local-1', entityType: 'customer', operation: 'create', payload: { fullName: 'Local Leyla', phone: '', email: '', notes: '' }, timestamp: '2025-03-07T14:05:09.000' }] },
  });
  assert.equal(pushed.status, 200);

  // The restaurant's seeded loyalty customers come first.
  const seeded = ['Kamran Əliyev', 'Günel Hüseynova', 'Tural'];
  const cases = [
    { query: '', names: [...seeded, 'Aysel Məmmədova', 'Orxan', 'Local Leyla'] },
    { query: '?search=aysel', names: ['Aysel Məmmədova'] },
    { query: '?search=EXAMPLE.AZ', names: ['Aysel Məmmədova'] },
    { query: '?search=nar%20mmc', names: ['Aysel Məmmədova'] },
    { query: '?search=%2B994%2050', names: ['Aysel Məmmədova'] },
    // A "+" that arrives unencoded is a blank: " 994 50" is nobody's.
    { query: '?search=+994+50', names: [] },
    { query: '?search=leyla', names: ['Local Leyla'] },
    { query: '?search=%25', names: [] },
    { query: '?limit=1', names: ['Kamran Əliyev'] },
  ];
  for (const c of cases) {
    const res = await api.call('GET', `/customers${c.query}`, { token });
    assert.equal(res.status, 200, c.query);
    assert.deepEqual(res.body.data.items.map((x) => x.fullName), c.names, c.query);
  }

  const one = await api.call('GET', `/customers/${encodeURIComponent(id)}`, { token });
  assert.equal(one.status, 200);
  assert.equal(one.body.data.companyName, 'Nar MMC');
  assert.deepEqual(one.body.data.addresses, AYSEL.addresses);
  assert.equal((await api.call('GET', '/customers/c-local-1', { token })).body.data.fullName, 'Local Leyla');
});

test('customers: refused bodies, limits and unknown ids', async (t) => {
  const { api, token } = await customerServer(t);
  const before = (await api.call('GET', '/customers', { token })).body.data.items.length;
  const bodies = [
    { name: 'no name', body: { phone: '12345' } },
    { name: 'blank name', body: { fullName: '  ', phone: '12345' } },
    { name: 'name not text', body: { fullName: 5, phone: '12345' } },
    { name: 'no phone', body: { fullName: 'A' } },
    { name: 'phone of four', body: { fullName: 'A', phone: '1234' } },
    { name: 'e-mail not text', body: { fullName: 'A', phone: '12345', email: 7 } },
    { name: 'addresses not a list', body: { fullName: 'A', phone: '12345', addresses: {} } },
    { name: 'address entry not an object', body: { fullName: 'A', phone: '12345', addresses: ['x'] } },
  ];
  for (const c of bodies) {
    const res = await api.call('POST', '/customers', { token, body: c.body });
    assert.equal(res.status, 400, c.name);
  }
  assert.equal((await api.call('POST', '/customers', { token, body: { fullName: 'A', phone: '12345' } })).status, 201);
  assert.equal((await api.call('GET', '/customers', { token })).body.data.items.length, before + 1, 'nothing refused was kept');

  for (const limit of ['0', '201', 'x', '1.5', '-1']) {
    assert.equal((await api.call('GET', `/customers?limit=${limit}`, { token })).status, 400, limit);
  }
  assert.equal((await api.call('GET', '/customers?limit=200', { token })).status, 200);
  assert.equal((await api.call('GET', '/customers/nobody', { token })).status, 404);
});

test('customers and couriers: only the token\'s restaurant, only selling roles', async (t) => {
  const { api, token, other, signIn } = await customerServer(t);
  const made = await api.call('POST', '/customers', { token, body: { fullName: 'Mine', phone: '12345' } });
  await api.call('POST', '/couriers', { token, body: { fullName: 'Rider', phone: '12345' } });

  assert.equal((await api.call('GET', '/customers', { token: other })).body.data.items.length, 0);
  assert.equal((await api.call('GET', `/customers/${made.body.data.id}`, { token: other })).status, 404);
  assert.equal((await api.call('GET', '/couriers', { token: other })).body.data.length, 0);

  for (const role of ['OWNER', 'MANAGER', 'CASHIER', 'WAITER', 'KITCHEN']) {
    const t2 = await signIn(PINS[role]);
    const expected = role === 'KITCHEN' ? 403 : null;
    const calls = [
      ['GET', '/customers'],
      ['GET', `/customers/${made.body.data.id}`],
      ['POST', '/customers', { fullName: role, phone: '12345' }],
      ['GET', '/couriers'],
      ['POST', '/couriers', { fullName: role, phone: '12345' }],
    ];
    for (const [method, path, body] of calls) {
      const res = await api.call(method, path, { token: t2, body });
      if (expected) assert.equal(res.status, expected, `${role} ${method} ${path}`);
      else assert.ok(res.status === 200 || res.status === 201, `${role} ${method} ${path}: ${res.status}`);
    }
  }
  for (const [method, path] of [['GET', '/customers'], ['POST', '/customers'], ['GET', '/couriers'], ['POST', '/couriers']]) {
    const body = method === 'POST' ? {} : undefined;
    assert.equal((await api.call(method, path, { body })).status, 401, `${method} ${path} without a token`);
  }
});

test('couriers: none at start, added with a vehicle, refused otherwise', async (t) => {
  const { api, token } = await customerServer(t);
  assert.deepEqual((await api.call('GET', '/couriers', { token })).body.data, []);

  const good = [
    { body: { fullName: ' Rəşad ', phone: '12345' }, vehicleType: 'motorcycle', plate: undefined },
    { body: { fullName: 'B', phone: '+994 55 000', vehicleType: 'car', vehiclePlate: ' 90-AB-123 ' }, vehicleType: 'car', plate: '90-AB-123' },
    { body: { fullName: 'C', phone: '12345', vehicleType: 'bike', vehiclePlate: '  ' }, vehicleType: 'bike', plate: undefined },
    { body: { fullName: 'D', phone: '12345', vehicleType: 'foot' }, vehicleType: 'foot', plate: undefined },
  ];
  for (const c of good) {
    const res = await api.call('POST', '/couriers', { token, body: c.body });
    assert.equal(res.status, 201, JSON.stringify(c.body));
    assert.equal(res.body.data.vehicleType, c.vehicleType);
    assert.equal(res.body.data.vehiclePlate, c.plate);
    assert.equal(typeof res.body.data.id, 'string');
  }
  const list = (await api.call('GET', '/couriers', { token })).body.data;
  assert.deepEqual(list.map((c) => c.fullName), ['Rəşad', 'B', 'C', 'D']);

  for (const body of [
    { phone: '12345' },
    { fullName: 'A', phone: '1234' },
    { fullName: 'A', phone: '12345', vehicleType: 'truck' },
    { fullName: 'A', phone: '12345', vehicleType: 3 },
    { fullName: 'A', phone: '12345', vehiclePlate: 5 },
  ]) {
    assert.equal((await api.call('POST', '/couriers', { token, body })).status, 400, JSON.stringify(body));
  }
  assert.equal((await api.call('GET', '/couriers', { token })).body.data.length, 4);
});
