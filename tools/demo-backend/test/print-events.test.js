'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

const EVENT = {
  deviceId: 'pos-1717',
  deviceName: 'Kassa 1',
  orderId: 'o-1',
  orderNumber: '42',
  station: 'Bar',
  printerTarget: 'network:10.0.0.7',
  trigger: 'LOCAL_SEND',
  docType: 'KOT',
};

test('print events are kept per restaurant, the tenant taken from the token', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const demo = (await api.call('POST', '/auth/login', { body: { pin: '1111' } })).body.data.tokens.accessToken;
  const other = (await api.call('POST', '/auth/login', { body: { pin: '9090' } })).body.data.tokens.accessToken;

  const first = await api.call('POST', '/print-events', {
    token: demo,
    headers: { 'X-Tenant-Id': 'tnt_other_0002' },
    body: EVENT,
  });
  assert.equal(first.status, 201);
  const { orderId, orderNumber, ...withoutOrder } = EVENT;
  assert.equal((await api.call('POST', '/print-events', { token: other, body: withoutOrder })).status, 201);

  const demoEvents = api.server.store.printEvents.get('tnt_demo_0001');
  assert.equal(demoEvents.length, 1);
  assert.deepEqual({ ...demoEvents[0], id: undefined, createdAt: undefined }, { ...EVENT, id: undefined, createdAt: undefined });
  const otherEvents = api.server.store.printEvents.get('tnt_other_0002');
  assert.equal(otherEvents.length, 1);
  assert.equal(otherEvents[0].orderId, undefined);
  assert.equal(otherEvents[0].orderNumber, undefined);
});

test('print events with missing, wrong or unknown keys are refused', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = (await api.call('POST', '/auth/login', { body: { pin: '1111' } })).body.data.tokens.accessToken;
  const { station, ...noStation } = EVENT;
  const cases = [
    { body: noStation, status: 400 },
    { body: { ...EVENT, trigger: '  ' }, status: 400 },
    { body: { ...EVENT, orderNumber: 42 }, status: 400 },
    { body: { ...EVENT, tenantId: 'tnt_other_0002' }, status: 400 },
    { raw: '[1]', status: 400 },
    { body: EVENT, token: null, status: 401 },
  ];
  for (const c of cases) {
    const res = await api.call('POST', '/print-events', {
      token: c.token === null ? undefined : token,
      body: c.body,
      raw: c.raw,
    });
    assert.equal(res.status, c.status, JSON.stringify(c.body ?? c.raw));
  }
  assert.equal(api.server.store.printEvents.size, 0);
});
