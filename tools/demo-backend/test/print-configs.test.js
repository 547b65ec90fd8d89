'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');
const { demoSeed } = require('../src/seed');

async function twoRestaurants(t) {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const tokenOf = async (pin) => (await api.call('POST', '/auth/login', { body: { pin } })).body.data.tokens.accessToken;
  return { api, demo: await tokenOf('1111'), other: await tokenOf('9090') };
}

const upload = (deviceId, kitchen, extra = {}) => ({
  deviceId,
  deviceName: `Kassa ${deviceId}`,
  config: { stations: { Bar: 'network:10.0.0.8' }, kitchen, waiterAutoprintEnabled: true, appVersion: '2.8.0' },
  ...extra,
});

test('the waiter-printer terminal is chosen per restaurant, the tenant taken from the token', async (t) => {
  const { api, demo, other } = await twoRestaurants(t);
  const get = (token) => api.call('GET', '/tenants/me/waiter-printer-device', { token });
  const patch = (token, body, headers) => api.call('PATCH', '/tenants/me/waiter-printer-device', { token, body, headers });

  assert.deepEqual((await get(demo)).body, { deviceId: null });
  const chosen = await patch(demo, { deviceId: 'pos-1717' }, { 'X-Tenant-Id': 'tnt_other_0002' });
  assert.equal(chosen.status, 200);
  assert.deepEqual(chosen.body, { deviceId: 'pos-1717' });
  assert.deepEqual((await get(demo)).body, { deviceId: 'pos-1717' });
  assert.deepEqual((await get(other)).body, { deviceId: null }, 'another restaurant keeps its own choice');

  assert.equal((await patch(demo, { deviceId: null })).status, 200);
  assert.deepEqual((await get(demo)).body, { deviceId: null });
});

test('a choice that is neither a text nor null is refused and changes nothing', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const path = '/tenants/me/waiter-printer-device';
  assert.equal((await api.call('PATCH', path, { token: demo, body: { deviceId: 'pos-1' } })).status, 200);
  const cases = [
    { body: { deviceId: 42 }, status: 400 },
    { body: { deviceId: true }, status: 400 },
    { body: { deviceId: ['pos-2'] }, status: 400 },
    { body: { deviceId: { id: 'pos-2' } }, status: 400 },
    { body: {}, status: 400 },
    { raw: '"pos-2"', status: 400 },
    { raw: '{"deviceId":', status: 400 },
    { body: { deviceId: 'pos-2' }, token: null, status: 401 },
  ];
  for (const c of cases) {
    const res = await api.call('PATCH', path, { token: c.token === null ? undefined : demo, body: c.body, raw: c.raw });
    assert.equal(res.status, c.status, JSON.stringify(c.body ?? c.raw));
  }
  assert.equal((await api.call('GET', path)).status, 401);
  assert.deepEqual((await api.call('GET', path, { token: demo })).body, { deviceId: 'pos-1' });
});

test('printer set-ups are kept per device id and listed for every terminal of the restaurant', async (t) => {
  const { api, demo, other } = await twoRestaurants(t);
  const put = (token, body) => api.call('PUT', '/print-configs/mine', { token, body });
  const list = async (token) => (await api.call('GET', '/print-configs', { token })).body.data;

  assert.deepEqual(await list(demo), []);
  assert.equal((await put(demo, upload('pos-1', 'system:XP-80'))).status, 200);
  assert.equal((await put(demo, upload('pos-2', 'network:10.0.0.9'))).status, 200);
  assert.equal((await put(other, upload('pos-9', 'system:XP-58'))).status, 200);
  // A second upload of a terminal replaces its record in its place.
  const again = await put(demo, upload('pos-1', 'system:XP-80 ', { deviceName: 'Bar kassa' }));
  assert.equal(again.status, 200);
  assert.equal(again.body.data.deviceName, 'Bar kassa');

  const records = await list(demo);
  assert.deepEqual(records.map((r) => [r.deviceId, r.deviceName, r.config.kitchen]), [
    ['pos-1', 'Bar kassa', 'system:XP-80 '],
    ['pos-2', 'Kassa pos-2', 'network:10.0.0.9'],
  ]);
  assert.deepEqual(records[0].config, upload('pos-1', 'system:XP-80 ').config);
  assert.deepEqual((await list(other)).map((r) => r.deviceId), ['pos-9']);
});

test('a printer set-up without a device id or a config object is refused', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const cases = [
    { deviceName: 'Kassa', config: {} },
    { deviceId: '  ', config: {} },
    { deviceId: 7, config: {} },
    { deviceId: 'pos-1', deviceName: 5, config: {} },
    { deviceId: 'pos-1', config: 'kitchen' },
    { deviceId: 'pos-1', config: [] },
    { deviceId: 'pos-1' },
  ];
  for (const body of cases) {
    const res = await api.call('PUT', '/print-configs/mine', { token: demo, body });
    assert.equal(res.status, 400, JSON.stringify(body));
  }
  assert.equal((await api.call('PUT', '/print-configs/mine', { body: upload('pos-1', 'x') })).status, 401);
  assert.equal((await api.call('GET', '/print-configs')).status, 401);
  assert.deepEqual((await api.call('GET', '/print-configs', { token: demo })).body.data, []);
});

test('only the managing roles change the shared print set-up; the others get 403 and change nothing', async (t) => {
  const seed = demoSeed({});
  seed.tenants[0].users.push(
    { id: 'usr_admin_h', email: 'admin@demo.test', fullName: 'Admin', role: 'ADMIN', pin: '6161' },
    { id: 'usr_super_h', email: 'super@demo.test', fullName: 'Super', role: 'SUPER_ADMIN', pin: '6262' },
    { id: 'usr_recept_h', email: 'desk@demo.test', fullName: 'Desk', role: 'RECEPTION', pin: '6363' },
  );
  const api = await startServer({ seed });
  t.after(() => api.close());
  const tokenOf = async (pin) => (await api.call('POST', '/auth/login', { body: { pin } })).body.data.tokens.accessToken;
  const cases = [
    { role: 'OWNER', pin: '1111', status: 200 },
    { role: 'MANAGER', pin: '2222', status: 200 },
    { role: 'ADMIN', pin: '6161', status: 200 },
    { role: 'SUPER_ADMIN', pin: '6262', status: 200 },
    { role: 'CASHIER', pin: '3333', status: 403 },
    { role: 'WAITER', pin: '4444', status: 403 },
    { role: 'KITCHEN', pin: '5555', status: 403 },
    { role: 'RECEPTION', pin: '6363', status: 403 },
  ];
  const owner = await tokenOf('1111');
  for (const c of cases) {
    const token = await tokenOf(c.pin);
    const before = {
      device: (await api.call('GET', '/tenants/me/waiter-printer-device', { token: owner })).body,
      configs: (await api.call('GET', '/print-configs', { token: owner })).body,
    };
    const chosen = await api.call('PATCH', '/tenants/me/waiter-printer-device', { token, body: { deviceId: `pos-${c.role}` } });
    assert.equal(chosen.status, c.status, `${c.role} choosing the waiter-printer terminal`);
    const uploaded = await api.call('PUT', '/print-configs/mine', { token, body: upload(`pos-${c.role}`, 'network:10.0.0.9') });
    assert.equal(uploaded.status, c.status, `${c.role} uploading a printer set-up`);
    if (c.status === 403) {
      // A refused role learns nothing from the body's checks either.
      const broken = await api.call('PUT', '/print-configs/mine', { token, body: { deviceId: 42 } });
      assert.equal(broken.status, 403, `${c.role} with a broken body`);
      assert.deepEqual((await api.call('GET', '/tenants/me/waiter-printer-device', { token: owner })).body, before.device);
      assert.deepEqual((await api.call('GET', '/print-configs', { token: owner })).body, before.configs);
    } else {
      assert.deepEqual((await api.call('GET', '/tenants/me/waiter-printer-device', { token: owner })).body, { deviceId: `pos-${c.role}` });
    }
    // Reading stays open to every role of the restaurant.
    assert.equal((await api.call('GET', '/print-configs', { token })).status, 200);
  }
});
