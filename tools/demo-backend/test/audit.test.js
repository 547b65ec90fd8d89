'use strict';

// The periods are the restaurant's wall clock (UTC+4), whatever this process's zone.
process.env.TZ = 'America/New_York';
process.env.VELMORA_DEMO_TZ = 'Asia/Baku';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed, OWNER, holdsSecret } = require('./helpers');
const { periodStart, csvCell } = require('../src/areas/audit');

const PINS = { OWNER: '1111', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555', ADMIN: '6161', SUPER_ADMIN: '7171', OTHER: '9090' };
const FROM = 'from=2026-03-11T20:00:00.000Z';

async function session(t) {
  const seed = twoTenantSeed();
  seed.tenants[0].users.push(
    { id: 'usr_admin', email: 'admin@demo.test', fullName: 'Admin', role: 'ADMIN', pin: '6161' },
    { id: 'usr_super', email: 'super@demo.test', fullName: 'Super', role: 'SUPER_ADMIN', pin: '7171' },
  );
  const clock = { ms: Date.parse('2026-03-12T08:00:00.000Z') };
  const api = await startServer({ seed, control: true, now: () => clock.ms, accessTtlSeconds: 7 * 86400 });
  t.after(() => api.close());
  const login = async (role, headers = {}) => {
    const tenantSlug = role === 'OTHER' ? 'other-place' : 'velmora-demo';
    const res = await api.call('POST', '/auth/login', { body: { pin: PINS[role], tenantSlug }, headers });
    assert.equal(res.status, 200, role);
    return res.body.data.tokens;
  };
  const tokens = {};
  for (const role of Object.keys(PINS)) tokens[role] = (await login(role)).accessToken;
  const journal = (tenantId = 'tnt_demo_0001') => api.server.store.states.of(tenantId).audit;
  const push = async (token, items) => {
    const res = await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const csv = async (token, query = FROM) => {
    const res = await fetch(`${api.baseUrl}/audit/tenant/export.csv?${query}`, token ? { headers: { Authorization: `Bearer ${token}` } } : {});
    return { status: res.status, type: res.headers.get('content-type'), text: await res.text() };
  };
  const at = (iso) => {
    clock.ms = Date.parse(iso);
  };
  return { api, tokens, login, journal, push, csv, at };
}

const order = (clientId, extra = {}) => ({
  clientId,
  entityType: 'order',
  operation: 'create',
  payload: { orderType: 'DINE_IN', tableId: null, subtotal: 3, totalAmount: 3, items: [{ clientItemId: `${clientId}-l`, productId: 'prd_tea', quantity: 1, discountPercent: 0, modifiers: [] }], ...extra },
});

test('the audit is read by the owners and administrators of the token\'s restaurant only', async (t) => {
  const { api, tokens } = await session(t);
  const paths = ['/audit/tenant/summary?period=today', `/audit/tenant/logs?${FROM}`, `/audit/tenant/sessions?${FROM}`, `/audit/tenant/export.csv?${FROM}`];
  const cases = [
    ['OWNER', 200],
    ['ADMIN', 200],
    ['SUPER_ADMIN', 200],
    ['MANAGER', 403],
    ['CASHIER', 403],
    ['WAITER', 403],
    ['KITCHEN', 403],
    [null, 401],
  ];
  for (const path of paths) {
    for (const [role, status] of cases) {
      const res = await fetch(api.baseUrl + path, role ? { headers: { Authorization: `Bearer ${tokens[role]}` } } : {});
      assert.equal(res.status, status, `${path} as ${role}`);
    }
  }
  // The other restaurant's owner sees only their own sign-in.
  const other = await api.call('GET', `/audit/tenant/logs?${FROM}`, { token: tokens.OTHER });
  assert.deepEqual(other.body.data.items.map((e) => [e.tenantId, e.actorEmail, e.action]), [['tnt_other_0002', 'boss@other.test', 'LOGIN']]);
  const sessions = await api.call('GET', `/audit/tenant/sessions?${FROM}`, { token: tokens.OTHER });
  assert.deepEqual(sessions.body.data.map((s) => s.userId), ['usr_other_owner']);
});

test('each journalled action appends exactly one entry with its actor, address and time', async (t) => {
  const { api, tokens, login, journal, push, at } = await session(t);
  const before = journal().length;
  const step = async (what, action, entityType, run) => {
    const count = journal().length;
    at(new Date(Date.parse('2026-03-12T09:00:00.000Z') + count * 1000).toISOString());
    await run();
    assert.equal(journal().length, count + 1, what);
    const entry = journal().at(-1);
    assert.equal(entry.action, action, what);
    assert.equal(entry.entityType, entityType, what);
    assert.equal(entry.ipAddress, '127.0.0.1', what);
    assert.equal(entry.createdAt, new Date(Date.parse('2026-03-12T09:00:00.000Z') + count * 1000).toISOString(), what);
    return entry;
  };
  assert.equal(before, Object.keys(PINS).length - 1); // one sign-in each, the other restaurant apart

  const signIn = await step('a PIN sign-in', 'LOGIN', 'auth', () => login('CASHIER', { 'User-Agent': 'x'.repeat(300) }));
  assert.deepEqual([signIn.actorId, signIn.actorEmail, signIn.userAgent.length], ['usr_demo_cashier', 'cashier@velmora-demo.test', 200]);
  const emailSignIn = await step('an e-mail sign-in', 'LOGIN', 'auth', async () => {
    assert.equal((await api.call('POST', '/auth/login', { body: OWNER })).status, 200);
  });
  assert.equal(emailSignIn.actorEmail, OWNER.email);
  const failed = await step('a wrong PIN at a named restaurant', 'PIN_LOGIN_FAIL', 'auth', async () => {
    assert.equal((await api.call('POST', '/auth/login', { body: { pin: '0000', tenantSlug: 'velmora-demo' } })).status, 401);
  });
  assert.deepEqual([failed.actorId, failed.actorEmail, failed.changes], [null, null, null]);

  const made = await step('an order pushed', 'CREATE', 'order', () => push(tokens.CASHIER, [order('o-1', { pin: '3333', cardId: 'c-9' })]));
  assert.deepEqual(made.changes, { orderType: 'DINE_IN', tableId: null, totalAmount: 3 });
  const changed = await step('an order changed', 'UPDATE', 'order', () =>
    push(tokens.CASHIER, [{ clientId: 'o-1', entityType: 'order', operation: 'update', payload: { notes: 'window', password: 'p' } }]));
  assert.deepEqual([changed.entityId, changed.changes], [made.entityId, { notes: 'window' }]);
  const paid = await step('a payment', 'CREATE', 'payment', () =>
    push(tokens.CASHIER, [{ clientId: 'pay-1', entityType: 'payment', operation: 'create', payload: { orderId: 'o-1', method: 'CARD', amount: 3, reference: 'RRN 4411' } }]));
  assert.deepEqual(paid.changes, { orderId: 'o-1', method: 'CARD', amount: 3 });
  const refund = () => api.call('POST', `/payments/${paid.entityId}/refund`, { token: tokens.MANAGER, body: { reason: 'wrong card' } });
  const refunded = await step('a refund', 'UPDATE', 'payment', async () => assert.equal((await refund()).status, 200));
  assert.deepEqual([refunded.actorEmail, refunded.changes], ['manager@velmora-demo.test', { status: 'REFUNDED', amount: 3, reason: 'wrong card' }]);
  await push(tokens.CASHIER, [{ clientId: 'a-1', entityType: 'order_items', operation: 'add', payload: { orderId: 'o-1', items: [{ clientItemId: 'o-1-m', productId: 'prd_tea', quantity: 2, discountPercent: 0, modifiers: [] }] } }]);
  const line = (await api.call('GET', `/orders/${made.entityId}`, { token: tokens.OWNER })).body.data.items.at(-1);
  const dropped = await step('a line deleted', 'DELETE', 'order_item', async () => {
    const res = await api.call('DELETE', `/orders/${made.entityId}/items/${line.id}`, { token: tokens.CASHIER, body: { reason: 'by mistake', deviceId: 'pos-1' } });
    assert.equal(res.status, 200);
  });
  assert.deepEqual([dropped.entityId, dropped.changes.orderId, dropped.changes.quantity, dropped.changes.reason], [line.id, made.entityId, 2, 'by mistake']);
  const voided = await step('a void', 'SOFT_DELETE', 'order', () =>
    push(tokens.OWNER, [{ clientId: 'o-1', entityType: 'order_status', operation: 'update', payload: { status: 'VOID', voidReason: 'test' } }]));
  assert.deepEqual([voided.actorEmail, voided.changes], ['owner@velmora-demo.test', { status: 'VOID', voidReason: 'test' }]);
  await step('a sign-out', 'LOGOUT', 'auth', async () => {
    assert.equal((await api.call('POST', '/auth/logout', { token: tokens.WAITER })).status, 200);
  });

  // Repeats and refusals add nothing: the same push again, a wrong PIN with no restaurant named.
  const count = journal().length;
  await push(tokens.CASHIER, [order('o-1')]);
  assert.equal((await refund()).status, 409);
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '0000' } })).status, 401);
  assert.equal(journal().length, count);
  assert.ok(Object.isFrozen(journal().at(-1)));
});

test('nothing writes to the audit: other methods are 405 and change nothing', async (t) => {
  const { api, tokens, journal } = await session(t);
  const before = JSON.stringify(journal());
  for (const path of ['/audit/tenant/summary', '/audit/tenant/logs', '/audit/tenant/sessions', '/audit/tenant/export.csv']) {
    for (const method of ['POST', 'PUT', 'PATCH', 'DELETE']) {
      const res = await api.call(method, path, { token: tokens.OWNER, body: { action: 'LOGIN', id: journal()[0].id } });
      assert.equal(res.status, 405, `${method} ${path}`);
    }
  }
  assert.equal((await api.call('DELETE', `/audit/tenant/logs/${journal()[0].id}`, { token: tokens.OWNER })).status, 404);
  assert.equal(JSON.stringify(journal()), before);
});

test('no entry nor CSV cell holds a PIN, a password or a token', async (t) => {
  const { api, tokens, login, csv, push } = await session(t);
  const fresh = await login('OWNER');
  const renewed = await api.call('POST', '/auth/refresh', { body: { refreshToken: fresh.refreshToken } });
  assert.equal(renewed.status, 200);
  assert.equal((await api.call('POST', '/auth/login', { body: OWNER })).status, 200);
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '8642', tenantSlug: 'velmora-demo' } })).status, 401);
  await push(tokens.CASHIER, [order('o-1', { pin: '3333', password: OWNER.password, token: fresh.accessToken })]);
  const logs = await api.call('GET', `/audit/tenant/logs?${FROM}&limit=200`, { token: tokens.OWNER });
  const file = await csv(renewed.body.data.accessToken);
  assert.equal(file.status, 200);
  const secrets = [...Object.values(PINS), '8642', OWNER.password, fresh.accessToken, fresh.refreshToken, renewed.body.data.accessToken, renewed.body.data.refreshToken, tokens.OWNER];
  const text = JSON.stringify(logs.body);
  for (const secret of secrets) {
    assert.ok(!holdsSecret(text, secret), `logs hold ${secret}`);
    assert.ok(!holdsSecret(file.text, secret), `CSV holds ${secret}`);
  }
});

test('the logs page newest first, filtered by action and search, within the limits', async (t) => {
  const { api, tokens, at, push } = await session(t);
  at('2026-03-12T10:00:00.000Z');
  await push(tokens.CASHIER, [order('o-1'), order('o-2')]);
  const get = (query) => api.call('GET', `/audit/tenant/logs?${query}`, { token: tokens.OWNER });
  const all = await get(FROM);
  assert.equal(all.body.data.total, 9);
  assert.deepEqual(all.body.data.items.slice(0, 2).map((e) => e.action), ['CREATE', 'CREATE']);
  const cases = [
    ['action=CREATE', 2, 2],
    ['action=LOGIN', 7, 7],
    ['search=CASHIER@velmora', 3, 3],
    [`search=${all.body.data.items[0].entityId}`, 1, 1],
    ['limit=1&offset=1', 9, 1],
    ['offset=9', 9, 0],
  ];
  for (const [query, total, shown] of cases) {
    const res = await get(`${FROM}&${query}`);
    assert.equal(res.status, 200, query);
    assert.deepEqual([res.body.data.total, res.body.data.items.length], [total, shown], query);
  }
  assert.equal((await get('from=2026-03-12T10:00:00.000Z')).body.data.total, 2);
  for (const query of ['', 'from=2026-03-12', 'from=yesterday', `${FROM}&limit=0`, `${FROM}&limit=201`, `${FROM}&offset=-1`, `${FROM}&${FROM}`]) {
    assert.equal((await get(query)).status, 400, query);
  }
});

test('the summary counts the period and flags close failures and deletions', async (t) => {
  const { api, tokens, at, push } = await session(t);
  const wrongPin = () => api.call('POST', '/auth/login', { body: { pin: '0000', tenantSlug: 'velmora-demo' } });
  const summary = async () => (await api.call('GET', '/audit/tenant/summary?period=today', { token: tokens.OWNER })).body.data;
  // Two failures close together, a third eleven minutes after the first: nothing yet.
  for (const iso of ['2026-03-12T09:00:00.000Z', '2026-03-12T09:05:00.000Z', '2026-03-12T09:11:00.000Z']) {
    at(iso);
    await wrongPin();
  }
  assert.deepEqual((await summary()).anomalies, []);
  at('2026-03-12T09:14:00.000Z');
  await wrongPin();
  const [high] = (await summary()).anomalies;
  assert.deepEqual([high.severity, high.detectedAt], ['high', '2026-03-12T09:14:00.000Z']);

  // Five voids by one person within an hour.
  const items = [];
  for (let i = 0; i < 5; i++) items.push(order(`v-${i}`));
  await push(tokens.MANAGER, items);
  for (let i = 0; i < 5; i++) {
    at(new Date(Date.parse('2026-03-12T10:00:00.000Z') + i * (i === 4 ? 14 : 10) * 60000).toISOString());
    await push(tokens.MANAGER, [{ clientId: `v-${i}`, entityType: 'order_status', operation: 'update', payload: { status: 'VOID' } }]);
  }
  const s = await summary();
  const medium = s.anomalies.find((a) => a.severity === 'medium');
  assert.deepEqual([medium.userEmail, medium.count], ['manager@velmora-demo.test', 5]);
  assert.equal(s.from, '2026-03-11T20:00:00.000Z');
  assert.equal(s.byUser[0].userEmail, 'manager@velmora-demo.test');
  assert.equal(s.total, 7 + 4 + 10);
  assert.equal((await api.call('GET', '/audit/tenant/summary?period=year', { token: tokens.OWNER })).status, 400);
});

test('the period starts at the restaurant\'s midnight', () => {
  const at = (iso) => new Date(Date.parse(iso)).toISOString();
  const cases = [
    ['today', '2026-03-12T08:00:00.000Z', '2026-03-11T20:00:00.000Z'],
    ['week', '2026-03-12T08:00:00.000Z', '2026-03-04T20:00:00.000Z'],
    ['month', '2026-03-12T08:00:00.000Z', '2026-02-11T20:00:00.000Z'],
    ['month', '2026-03-31T08:00:00.000Z', '2026-03-02T20:00:00.000Z'],
    ['month', '2024-03-31T08:00:00.000Z', '2024-03-01T20:00:00.000Z'],
    ['month', '2026-01-15T08:00:00.000Z', '2025-12-14T20:00:00.000Z'],
  ];
  for (const [period, now, start] of cases) {
    assert.equal(new Date(periodStart(period, Date.parse(now))).toISOString(), at(start), `${period} at ${now}`);
  }
});

test('sessions newest first with their durations; the CSV needs the token and defuses formulas', async (t) => {
  const { api, tokens, at, csv } = await session(t);
  at('2026-03-12T08:45:30.000Z');
  assert.equal((await api.call('POST', '/auth/logout', { token: tokens.CASHIER })).status, 200);
  const sessions = (await api.call('GET', `/audit/tenant/sessions?${FROM}&limit=200`, { token: tokens.OWNER })).body.data;
  const cashier = sessions.find((s) => s.userId === 'usr_demo_cashier');
  assert.deepEqual([cashier.user.role, cashier.logoutAt, cashier.durationSec], ['CASHIER', '2026-03-12T08:45:30.000Z', 2730]);
  assert.equal(sessions.find((s) => s.userId === 'usr_demo_owner').durationSec, null);
  assert.ok(sessions.every((s) => /^ses_/.test(s.id)));
  assert.equal((await api.call('GET', `/audit/tenant/sessions?${FROM}&limit=2`, { token: tokens.OWNER })).body.data.length, 2);

  assert.equal((await csv(null)).status, 401);
  const file = await csv(tokens.OWNER, `${FROM}&action=LOGOUT`);
  assert.equal(file.type, 'text/csv; charset=utf-8');
  const rows = file.text.trimEnd().split('\r\n');
  assert.equal(rows.length, 2);
  assert.match(rows[1], /^"2026-03-12T08:45:30.000Z","cashier@velmora-demo.test","LOGOUT","auth"/);
  const cells = [
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['+1', `"'+1"`],
    ['-1', `"'-1"`],
    ['@x', `"'@x"`],
    ['a "b"', '"a ""b"""'],
    [null, '""'],
    [{ amount: 3 }, '"{""amount"":3}"'],
  ];
  for (const [value, cell] of cells) assert.equal(csvCell(value), cell, String(value));
});
