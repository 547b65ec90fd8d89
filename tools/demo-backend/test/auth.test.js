'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed, OWNER } = require('./helpers');

test('sign-in flow of a new device: brand, owner e-mail, staff PIN', async (t) => {
  const api = await startServer();
  t.after(() => api.close());

  assert.equal((await api.call('GET', '/health/live')).status, 200);

  await t.test('brand check', async () => {
    const found = await api.call('GET', '/public/brands/check?slug=%20Velmora-Demo%20');
    assert.equal(found.status, 200);
    assert.equal(found.body.data.name, 'Velmora Demo Bistro');
    const unknown = await api.call('GET', '/public/brands/check?slug=nowhere');
    assert.equal(unknown.status, 404);
    assert.equal(typeof unknown.body.message, 'string');
    assert.equal((await api.call('GET', '/public/brands/check')).status, 400);
  });

  await t.test('owner e-mail sign-in answers tenant, user and tokens', async () => {
    const res = await api.call('POST', '/auth/login', { body: { ...OWNER, email: '  Owner@Velmora-Demo.test ' } });
    assert.equal(res.status, 200);
    const { tenant, user, tokens } = res.body.data;
    assert.deepEqual(tenant, { id: 'tnt_demo_0001', name: 'Velmora Demo Bistro', slug: 'velmora-demo' });
    assert.equal(user.id, 'usr_demo_owner');
    assert.equal(user.fullName, 'Aysel Owner');
    assert.equal(user.role, 'OWNER');
    assert.equal(user.canAcceptPayment, true);
    assert.deepEqual(user.appAccess, { canFreeTable: true });
    assert.match(tokens.accessToken, /^at_/);
    assert.match(tokens.refreshToken, /^rt_/);

    const me = await api.call('GET', '/auth/me', { token: tokens.accessToken });
    assert.equal(me.status, 200);
    assert.equal(me.body.data.id, 'usr_demo_owner');
    assert.equal(me.body.data.canFreeTable, true);
  });

  await t.test('e-mail sign-in refusals', async () => {
    const cases = [
      { body: { ...OWNER, password: 'wrong' }, status: 401 },
      { body: { ...OWNER, email: 'nobody@velmora-demo.test' }, status: 401 },
      // Staff without a password cannot sign in by e-mail.
      { body: { ...OWNER, email: 'cashier@velmora-demo.test' }, status: 401 },
      { body: { ...OWNER, brandSlug: 'nowhere' }, status: 404 },
      { body: { email: OWNER.email, password: OWNER.password }, status: 400 },
      { body: { ...OWNER, password: 1234 }, status: 400 },
      { body: {}, status: 400 },
    ];
    for (const c of cases) {
      const res = await api.call('POST', '/auth/login', { body: c.body });
      assert.equal(res.status, c.status, JSON.stringify(c.body));
      assert.equal(typeof res.body.message, 'string');
      assert.equal(res.body.data, undefined);
    }
  });

  await t.test('PIN sign-in', async () => {
    for (const body of [{ pin: '4444', tenantSlug: 'velmora-demo' }, { pin: '4444' }]) {
      const res = await api.call('POST', '/auth/login', { body });
      assert.equal(res.status, 200, JSON.stringify(body));
      assert.equal(res.body.data.user.id, 'usr_demo_waiter');
      assert.equal(res.body.data.user.role, 'WAITER');
      assert.equal(res.body.data.user.canAcceptPayment, false);
      assert.equal(res.body.data.tenant.id, 'tnt_demo_0001');
    }
    const refusals = [
      { body: { pin: '0000', tenantSlug: 'velmora-demo' }, status: 401 },
      { body: { pin: '0000' }, status: 401 },
      { body: { pin: '4444', tenantSlug: 'nowhere' }, status: 404 },
      { body: { pin: 4444 }, status: 400 },
      { body: { pin: '' }, status: 400 },
      { body: { pin: '4444', email: OWNER.email }, status: 400 },
    ];
    for (const c of refusals) {
      const res = await api.call('POST', '/auth/login', { body: c.body });
      assert.equal(res.status, c.status, JSON.stringify(c.body));
      assert.equal(typeof res.body.message, 'string');
    }
  });

  await t.test('staff credentials list the restaurant staff without secrets', async () => {
    const login = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
    const res = await api.call('GET', '/sync/staff-credentials', { token: login.body.data.tokens.accessToken });
    assert.equal(res.status, 200);
    const users = res.body.data.users;
    assert.equal(users.length, 5);
    for (const u of users) {
      assert.deepEqual(Object.keys(u).sort(), ['canAcceptPayment', 'canFreeTable', 'email', 'fullName', 'id', 'role']);
    }
    assert.equal((await api.call('GET', '/sync/staff-credentials')).status, 401);
  });
});

// The other tests hash at the lowest cost; the server's own is checked here.
test('at the shipped hashing cost the PIN and the password sign in and wrong ones do not', async (t) => {
  const api = await startServer({ secretCost: undefined }); // the server's default
  t.after(() => api.close());
  const owner = api.server.store.tenants.get('tnt_demo_0001').users.find((u) => u.id === 'usr_demo_owner');
  assert.equal(owner.pin.cost, 4096);
  assert.equal(owner.password.cost, 4096);
  const cases = [
    { body: OWNER, status: 200 },
    { body: { ...OWNER, password: 'wrong' }, status: 401 },
    { body: { ...OWNER, email: 'nobody@velmora-demo.test' }, status: 401 },
    { body: { pin: '4444', tenantSlug: 'velmora-demo' }, status: 200 },
    { body: { pin: '0000', tenantSlug: 'velmora-demo' }, status: 401 },
  ];
  for (const c of cases) {
    assert.equal((await api.call('POST', '/auth/login', { body: c.body })).status, c.status, JSON.stringify(c.body));
  }
});

test('tokens expire, refresh tokens rotate, sign-out revokes', async (t) => {
  const clock = { now: 1_700_000_000_000 };
  const api = await startServer({ now: () => clock.now, accessTtlSeconds: 60, refreshTtlSeconds: 3600 });
  t.after(() => api.close());

  const login = await api.call('POST', '/auth/login', { body: { pin: '2222' } });
  const first = login.body.data.tokens;
  assert.equal((await api.call('GET', '/auth/me', { token: first.accessToken })).status, 200);

  clock.now += 61_000;
  assert.equal((await api.call('GET', '/auth/me', { token: first.accessToken })).status, 401);

  const refreshed = await api.call('POST', '/auth/refresh', { body: { refreshToken: first.refreshToken } });
  assert.equal(refreshed.status, 200);
  const second = refreshed.body.data;
  assert.notEqual(second.accessToken, first.accessToken);
  assert.notEqual(second.refreshToken, first.refreshToken);
  const me = await api.call('GET', '/auth/me', { token: second.accessToken });
  assert.equal(me.status, 200);
  assert.equal(me.body.data.id, 'usr_demo_manager');

  // The old refresh token was used up by the rotation.
  assert.equal((await api.call('POST', '/auth/refresh', { body: { refreshToken: first.refreshToken } })).status, 401);
  for (const body of [{}, { refreshToken: 42 }, { refreshToken: 'rt_unknown' }]) {
    const res = await api.call('POST', '/auth/refresh', { body });
    assert.ok(res.status === 400 || res.status === 401, JSON.stringify(body));
  }

  // Sign-out ends the session: neither token works afterwards.
  const third = (await api.call('POST', '/auth/refresh', { body: { refreshToken: second.refreshToken } })).body.data;
  assert.equal((await api.call('POST', '/auth/logout', { token: third.accessToken })).status, 200);
  assert.equal((await api.call('GET', '/auth/me', { token: third.accessToken })).status, 401);
  assert.equal((await api.call('POST', '/auth/refresh', { body: { refreshToken: third.refreshToken } })).status, 401);
  assert.equal((await api.call('POST', '/auth/logout')).status, 401);

  // An expired refresh token is refused too.
  const other = (await api.call('POST', '/auth/login', { body: { pin: '3333' } })).body.data.tokens;
  clock.now += 3601_000;
  assert.equal((await api.call('POST', '/auth/refresh', { body: { refreshToken: other.refreshToken } })).status, 401);
});

test('the tenant comes from the token, never from the request', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());

  // PIN 3333 exists in both restaurants: without a slug it is ambiguous.
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '3333' } })).status, 400);
  const other = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'other-place' } });
  assert.equal(other.body.data.user.id, 'usr_other_cashier');

  const login = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  const token = login.body.data.tokens.accessToken;
  const foreign = { 'X-Tenant-Id': 'tnt_other_0002' };

  const features = await api.call('GET', '/tenants/me/features?tenantId=tnt_other_0002', { token, headers: foreign });
  assert.equal(features.status, 200);
  assert.deepEqual(features.body.data.loyalty, { enabled: true, autoAward: true, allowRedeem: true, pointsPerManat: 10, pointsPerManatEarned: 1 });
  assert.deepEqual(features.body.data.takeaway, { enabled: true });

  const staff = await api.call('GET', '/sync/staff-credentials', { token, headers: foreign });
  assert.ok(staff.body.data.users.every((u) => u.id.startsWith('usr_demo_')));

  const alert = await api.call('POST', '/alerts/pos-event', {
    token,
    headers: foreign,
    body: { type: 'sync_error', message: 'Sync failed', device: 'POS', user: '', details: 'timeout', tenantId: 'tnt_other_0002' },
  });
  assert.equal(alert.status, 201);
  const stored = api.server.store.alerts.at(-1);
  assert.equal(stored.tenantId, 'tnt_demo_0001');
  assert.equal(stored.userId, 'usr_demo_cashier');
  assert.equal(stored.details, 'timeout');
});

test('bad requests get a JSON error and the server keeps serving', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const token = (await api.call('POST', '/auth/login', { body: { pin: '1111' } })).body.data.tokens.accessToken;

  const cases = [
    { method: 'POST', path: '/auth/login', raw: '{"pin": "11', status: 400 },
    { method: 'POST', path: '/auth/login', raw: '', status: 400 },
    { method: 'POST', path: '/auth/login', raw: '[]', status: 400 },
    { method: 'POST', path: '/auth/login', raw: 'null', status: 400 },
    { method: 'POST', path: '/auth/refresh', raw: 'not json', status: 400 },
    { method: 'POST', path: '/auth/login', raw: 'x'.repeat(2 * 1024 * 1024), status: 413 },
    { method: 'POST', path: '/alerts/pos-event', raw: '{', token, status: 400 },
    { method: 'POST', path: '/alerts/pos-event', body: { type: 'party' }, token, status: 400 },
    { method: 'POST', path: '/alerts/pos-event', body: { type: 'blocked', message: 7 }, token, status: 400 },
    { method: 'POST', path: '/alerts/pos-event', body: { type: 'blocked' }, status: 401 },
    { method: 'GET', path: '/auth/me', token: 'at_forged', status: 401 },
    { method: 'GET', path: '/tenants/me/features', status: 401 },
    { method: 'GET', path: '/auth/login', status: 405 },
    { method: 'GET', path: '/no/such/path', status: 404 },
  ];
  for (const c of cases) {
    const res = await api.call(c.method, c.path, c);
    assert.equal(res.status, c.status, `${c.method} ${c.path}`);
    assert.equal(res.body.statusCode, c.status);
    assert.equal(typeof res.body.message, 'string');
  }
  assert.equal((await api.call('GET', '/health/live')).status, 200);
  assert.equal((await api.call('GET', '/auth/me', { token })).status, 200);
});

test('revoking a restaurant\'s tokens refuses its access and refresh tokens, not another\'s', async (t) => {
  const api = await startServer({ control: true, seed: twoTenantSeed() });
  t.after(() => api.close());
  const signIn = async (pin, tenantSlug) => (await api.call('POST', '/auth/login', { body: { pin, tenantSlug } })).body.data.tokens;
  const works = async (tokens) => (await api.call('GET', '/auth/me', { token: tokens.accessToken })).status === 200;
  const renews = async (tokens) => (await api.call('POST', '/auth/refresh', { body: { refreshToken: tokens.refreshToken } })).status === 200;

  const cashier = await signIn('3333', 'velmora-demo');
  const waiter = await signIn('4444', 'velmora-demo');
  const elsewhere = await signIn('9090', 'other-place');

  // One member first, then the whole restaurant.
  const one = await api.call('POST', '/control/auth/revoke', { body: { userId: 'usr_demo_waiter' } });
  assert.deepEqual(one.body.data, { revokedSessions: 1 });
  assert.equal(await works(waiter), false);
  assert.equal(await renews(waiter), false);
  assert.equal(await works(cashier), true);

  const all = await api.call('POST', '/control/auth/revoke', { body: {} });
  assert.deepEqual(all.body.data, { revokedSessions: 1 });
  assert.equal(await works(cashier), false);
  assert.equal(await renews(cashier), false);
  assert.equal(await works(elsewhere), true, 'another restaurant keeps its sessions');

  // A new sign-in is a new session.
  assert.equal(await works(await signIn('3333', 'velmora-demo')), true);
  assert.equal((await api.call('POST', '/control/auth/revoke', { body: { tenantId: 'tnt_nowhere' } })).status, 404);
});

test('the revocation route exists only with the control channel', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  assert.equal((await api.call('POST', '/control/auth/revoke', { body: {} })).status, 404);
});
