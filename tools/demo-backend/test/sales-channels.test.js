'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function twoRestaurants(t) {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const tokenOf = async (pin) => (await api.call('POST', '/auth/login', { body: { pin } })).body.data.tokens.accessToken;
  return { api, demo: await tokenOf('1111'), other: await tokenOf('9090') };
}

const PATH = '/menu/sales-channels';

test('the seeded channels: the active ones by default, all with includeInactive', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const active = await api.call('GET', PATH, { token: demo });
  assert.equal(active.status, 200);
  assert.deepEqual(active.body.data.map((c) => [c.name, c.requiresAddress, c.isActive]), [
    ['Telefon sifarişi', true, true],
    ['Çatdırılma platforması', false, true],
  ]);
  const all = await api.call('GET', `${PATH}?includeInactive=1`, { token: demo });
  assert.deepEqual(all.body.data.map((c) => c.name), ['Telefon sifarişi', 'Çatdırılma platforması', 'Korporativ']);
  for (const c of all.body.data) {
    assert.deepEqual(Object.keys(c).sort(), ['id', 'isActive', 'name', 'requiresAddress', 'sortOrder']);
  }
  assert.equal((await api.call('GET', PATH)).status, 401);
});

test('create, change and delete, per restaurant, the tenant taken from the token', async (t) => {
  const { api, demo, other } = await twoRestaurants(t);
  const created = await api.call('POST', PATH, {
    token: demo,
    body: { name: ' Kuryer ', requiresAddress: true, tenantId: 'tnt_other_0002' },
    headers: { 'X-Tenant-Id': 'tnt_other_0002' },
  });
  assert.equal(created.status, 201);
  const channel = created.body.data;
  assert.equal(channel.name, 'Kuryer');
  assert.equal(channel.requiresAddress, true);
  assert.equal(channel.isActive, true);
  assert.equal(channel.sortOrder, 4);
  const otherList = await api.call('GET', `${PATH}?includeInactive=1`, { token: other });
  assert.ok(!otherList.body.data.some((c) => c.id === channel.id), 'another restaurant never sees it');
  assert.equal((await api.call('PATCH', `${PATH}/${channel.id}`, { token: other, body: { name: 'x' } })).status, 404);

  const changed = await api.call('PATCH', `${PATH}/${encodeURIComponent(channel.id)}`, {
    token: demo,
    body: { name: 'Kuryer 2', requiresAddress: false, isActive: false },
  });
  assert.equal(changed.status, 200);
  assert.deepEqual(changed.body.data, { ...channel, name: 'Kuryer 2', requiresAddress: false, isActive: false });
  const active = await api.call('GET', PATH, { token: demo });
  assert.ok(!active.body.data.some((c) => c.id === channel.id), 'an inactive channel leaves the default list');

  assert.equal((await api.call('DELETE', `${PATH}/${channel.id}`, { token: demo })).status, 200);
  assert.equal((await api.call('DELETE', `${PATH}/${channel.id}`, { token: demo })).status, 404);
  const all = await api.call('GET', `${PATH}?includeInactive=1`, { token: demo });
  assert.ok(!all.body.data.some((c) => c.id === channel.id));
});

test('a bad create or change is refused and changes nothing', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const before = (await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data;
  const id = before[0].id;
  const cases = [
    ['POST', PATH, { name: '' }],
    ['POST', PATH, { name: 7 }],
    ['POST', PATH, { requiresAddress: true }],
    ['POST', PATH, { name: 'Ok', requiresAddress: 'yes' }],
    ['PATCH', `${PATH}/${id}`, { name: 'Fine', isActive: 1 }],
    ['PATCH', `${PATH}/${id}`, { name: '   ' }],
    ['PATCH', `${PATH}/no-such-channel`, { name: 'Fine' }],
  ];
  for (const [method, path, body] of cases) {
    const res = await api.call(method, path, { token: demo, body });
    assert.ok(res.status === 400 || res.status === 404, `${method} ${JSON.stringify(body)} gave ${res.status}`);
  }
  assert.deepEqual((await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data, before);
});

test('only owners and administrators write channels; everyone else gets 403 and nothing changes', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const demo = (await api.call('POST', '/auth/login', { body: { pin: '1111' } })).body.data.tokens.accessToken;
  const before = (await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data;
  const id = before[0].id;
  for (const pin of ['2222', '3333', '4444', '5555']) {
    const token = (await api.call('POST', '/auth/login', { body: { pin } })).body.data.tokens.accessToken;
    const writes = [
      ['POST', PATH, { name: 'Sneaky' }],
      ['PATCH', `${PATH}/${id}`, { isActive: false }],
      ['PATCH', `${PATH}/no-such-channel`, { name: 'x' }],
      ['DELETE', `${PATH}/${id}`, undefined],
    ];
    for (const [method, path, body] of writes) {
      const res = await api.call(method, path, { token, body });
      assert.equal(res.status, 403, `${pin} ${method} ${path} gave ${res.status}`);
    }
    assert.equal((await api.call('GET', `${PATH}?includeInactive=1`, { token })).status, 200, `${pin} may still read`);
  }
  assert.deepEqual((await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data, before);
});

test('a channel created switched off stays off the active list; a bad flag is refused', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const created = await api.call('POST', PATH, { token: demo, body: { name: 'Gizli', isActive: false } });
  assert.equal(created.status, 201);
  assert.equal(created.body.data.isActive, false);
  const active = (await api.call('GET', PATH, { token: demo })).body.data;
  assert.ok(!active.some((c) => c.id === created.body.data.id));
  const all = (await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data;
  assert.deepEqual(all.at(-1), created.body.data);

  const flag = await api.call('POST', PATH, { token: demo, body: { name: 'Bad', isActive: 'no' } });
  assert.equal(flag.status, 400);
  const after = (await api.call('GET', `${PATH}?includeInactive=1`, { token: demo })).body.data;
  assert.deepEqual(after, all);
  // Switched on later by a change, like any other.
  const on = await api.call('PATCH', `${PATH}/${created.body.data.id}`, { token: demo, body: { isActive: true } });
  assert.equal(on.body.data.isActive, true);
});
