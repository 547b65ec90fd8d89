'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

// The demo restaurant with an administrator and a super administrator besides
// the seed's staff, and the other restaurant of the helpers.
async function restaurants(t) {
  const seed = twoTenantSeed();
  seed.tenants[0].users.push(
    { id: 'usr_demo_super', fullName: 'Root', role: 'SUPER_ADMIN', pin: '6666' },
    { id: 'usr_demo_admin', fullName: 'Admin', role: 'ADMIN', pin: '7777' },
    { id: 'usr_demo_reception', fullName: 'Desk', role: 'RECEPTION', pin: '8888' },
  );
  const api = await startServer({ seed });
  t.after(() => api.close());
  const tokenOf = async (pin, tenantSlug = 'velmora-demo') =>
    (await api.call('POST', '/auth/login', { body: { pin, tenantSlug } })).body.data.tokens.accessToken;
  const hour = async (token) => {
    const res = await api.call('GET', '/tenants/me/eod', { token });
    assert.equal(res.status, 200);
    return res.body.data.hour;
  };
  return { api, tokenOf, hour, owner: await tokenOf('1111'), other: await tokenOf('9090', 'other-place') };
}

test('the end-of-day hour is 5 until changed, per restaurant', async (t) => {
  const { api, hour, owner, other, tokenOf } = await restaurants(t);
  assert.deepEqual((await api.call('GET', '/tenants/me/eod', { token: owner })).body, { data: { hour: 5 } });
  assert.equal(await hour(other), 5);

  for (const value of [0, 23, 6]) {
    const res = await api.call('PATCH', '/tenants/me/eod', { token: owner, body: { hour: value } });
    assert.equal(res.status, 200, String(value));
    assert.deepEqual(res.body, { data: { hour: value } });
  }
  assert.equal(await hour(await tokenOf('4444')), 6, 'every member reads it');
  assert.equal(await hour(other), 5, 'the other restaurant keeps its own');

  const wrong = [{ hour: 24 }, { hour: -1 }, { hour: 5.5 }, { hour: '7' }, { hour: null }, { hour: true }, {}];
  for (const body of wrong) {
    const res = await api.call('PATCH', '/tenants/me/eod', { token: owner, body });
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.equal(res.body.message, '"hour" must be a whole number from 0 to 23');
  }
  assert.equal((await api.call('PATCH', '/tenants/me/eod', { token: owner, raw: '[]' })).status, 400);
  assert.equal(await hour(owner), 6, 'a refused change changes nothing');

  assert.equal((await api.call('GET', '/tenants/me/eod')).status, 401);
  assert.equal((await api.call('PATCH', '/tenants/me/eod', { body: { hour: 1 } })).status, 401);
});

test('only owners and administrators change the restaurant\'s settings', async (t) => {
  const { api, hour, tokenOf, owner } = await restaurants(t);
  const roles = [
    { role: 'SUPER_ADMIN', pin: '6666', allowed: true },
    { role: 'OWNER', pin: '1111', allowed: true },
    { role: 'ADMIN', pin: '7777', allowed: true },
    { role: 'MANAGER', pin: '2222', allowed: false },
    { role: 'CASHIER', pin: '3333', allowed: false },
    { role: 'WAITER', pin: '4444', allowed: false },
    { role: 'KITCHEN', pin: '5555', allowed: false },
    { role: 'RECEPTION', pin: '8888', allowed: false },
  ];
  for (const [index, c] of roles.entries()) {
    const token = await tokenOf(c.pin);
    const before = await hour(owner);
    const eod = await api.call('PATCH', '/tenants/me/eod', { token, body: { hour: index } });
    assert.equal(eod.status, c.allowed ? 200 : 403, `${c.role} end of day`);
    assert.equal(await hour(owner), c.allowed ? index : before, `${c.role} end of day`);

    const waiter = index % 2 === 0;
    const features = await api.call('PATCH', '/tenants/me/features', { token, body: { autoAccept: { qrMenu: false, waiter } } });
    assert.equal(features.status, c.allowed ? 200 : 403, `${c.role} features`);
    if (!c.allowed) assert.equal(typeof features.body.message, 'string');
    const now = (await api.call('GET', '/tenants/me/features', { token })).body.data.autoAccept;
    if (c.allowed) assert.deepEqual(now, { qrMenu: false, waiter }, `${c.role} features`);
    else assert.deepEqual(now, { qrMenu: false, waiter: true }, `${c.role} features: unchanged since the administrator's`);
  }
});
