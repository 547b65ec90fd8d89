'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function twoRestaurants(t, options = {}) {
  const api = await startServer({ seed: twoTenantSeed(), ...options });
  t.after(() => api.close());
  const tokenOf = async (pin) => (await api.call('POST', '/auth/login', { body: { pin } })).body.data.tokens.accessToken;
  return { api, demo: await tokenOf('1111'), other: await tokenOf('9090') };
}

const job = (extra = {}) => ({ kind: 'ITEMS_ADDED', orderId: 'ord_1', orderNumber: '42', payload: { addedItems: [] }, ...extra });

test('a job added by the control channel is claimed once, by one terminal of its restaurant', async (t) => {
  const { api, demo, other } = await twoRestaurants(t, { control: true });
  const added = await api.call('POST', '/control/print-jobs', { body: job() });
  assert.equal(added.status, 201);
  const { id } = added.body.data;

  const claim = (token, deviceId) => api.call('POST', '/print-jobs/claim', { token, body: { deviceId } });
  assert.deepEqual((await claim(other, 'pos-9')).body, { data: [] }, 'another restaurant sees none of it');
  const first = await claim(demo, 'pos-1');
  assert.equal(first.status, 200);
  assert.deepEqual(first.body.data, [{ id, orderId: 'ord_1', kind: 'ITEMS_ADDED', orderNumber: '42', payload: { addedItems: [] } }]);
  assert.deepEqual((await claim(demo, 'pos-2')).body.data, [], 'a claimed job is not handed out again');

  const ack = (deviceId, body) => api.call('POST', `/print-jobs/${encodeURIComponent(id)}/ack`, { token: demo, body: { deviceId, ...body } });
  assert.equal((await ack('pos-2', { success: true })).status, 409, 'only the terminal that claimed it acknowledges');
  const done = await ack('pos-1', { success: false, note: 'printer offline' });
  assert.equal(done.status, 200);
  assert.deepEqual(done.body.data, { id, status: 'failed' });
  const queue = (await api.call('GET', '/control/print-jobs')).body.data;
  assert.equal(queue[0].status, 'failed');
  assert.equal(queue[0].note, 'printer offline');
  assert.equal(queue[0].claimedBy, 'pos-1');
});

test('claims and acknowledgements are checked', async (t) => {
  const { api, demo } = await twoRestaurants(t, { control: true });
  const cases = [
    { path: '/print-jobs/claim', body: {}, status: 400 },
    { path: '/print-jobs/claim', body: { deviceId: 7 }, status: 400 },
    { path: '/print-jobs/pj_missing/ack', body: { deviceId: 'pos-1', success: true }, status: 404 },
    { path: '/print-jobs/pj_1/ack', body: { deviceId: 'pos-1', success: 'yes' }, status: 400 },
    { path: '/print-jobs/pj_1/ack', body: { deviceId: 'pos-1', success: true, note: 5 }, status: 400 },
  ];
  await api.call('POST', '/control/print-jobs', { body: job() });
  for (const c of cases) {
    const answer = await api.call('POST', c.path, { token: demo, body: c.body });
    assert.equal(answer.status, c.status, `${c.path} ${JSON.stringify(c.body)}`);
  }
  assert.equal((await api.call('POST', '/print-jobs/claim', { body: { deviceId: 'pos-1' } })).status, 401);
  for (const body of [{ orderId: 'o' }, { kind: 'ITEMS_ADDED' }, job({ payload: [] }), job({ orderNumber: 42 })]) {
    assert.equal((await api.call('POST', '/control/print-jobs', { body })).status, 400, JSON.stringify(body));
  }
});

test('the control routes exist only with the control channel', async (t) => {
  const { api } = await twoRestaurants(t);
  assert.equal((await api.call('POST', '/control/print-jobs', { body: job() })).status, 404);
});

test('the auto-accept switches change together and per restaurant', async (t) => {
  const { api, demo, other } = await twoRestaurants(t);
  const features = async (token) => (await api.call('GET', '/tenants/me/features', { token })).body.data;
  assert.deepEqual((await features(demo)).autoAccept, { qrMenu: false, waiter: false });

  const patch = (token, body) => api.call('PATCH', '/tenants/me/features', { token, body });
  const changed = await patch(demo, { autoAccept: { qrMenu: false, waiter: true } });
  assert.equal(changed.status, 200);
  assert.deepEqual((await features(demo)).autoAccept, { qrMenu: false, waiter: true });
  assert.deepEqual((await features(demo)).loyalty.enabled, true, 'the other features stay');
  assert.equal((await features(other)).autoAccept, undefined);

  for (const body of [{}, { autoAccept: { qrMenu: true } }, { autoAccept: { qrMenu: 'true', waiter: false } }, { autoAccept: [] }]) {
    assert.equal((await patch(demo, body)).status, 400, JSON.stringify(body));
  }
  assert.deepEqual((await features(demo)).autoAccept, { qrMenu: false, waiter: true }, 'a refused change changes nothing');
});
