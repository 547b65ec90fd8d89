'use strict';

// An expense's date is the restaurant's wall clock (UTC+4), whatever this process's zone.
process.env.TZ = 'America/New_York';
process.env.VELMORA_DEMO_TZ = 'Asia/Baku';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

const PINS = { OWNER: '1111', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555', OTHER: '9090' };
const RANGE = 'from=2026-03-11T20:00:00.000Z&to=2026-03-12T19:59:59.999Z';

async function session(t) {
  const clock = { ms: Date.parse('2026-03-12T08:00:00.000Z') };
  const api = await startServer({ seed: twoTenantSeed(), now: () => clock.ms, accessTtlSeconds: 7 * 86400 });
  t.after(() => api.close());
  const tokens = {};
  for (const [role, pin] of Object.entries(PINS)) {
    const tenantSlug = role === 'OTHER' ? 'other-place' : 'velmora-demo';
    tokens[role] = (await api.call('POST', '/auth/login', { body: { pin, tenantSlug } })).body.data.tokens.accessToken;
  }
  const post = (path, body, { token = tokens.OWNER, key } = {}) =>
    api.call('POST', path, { token, body, headers: key ? { 'Idempotency-Key': key } : {} });
  const category = async (name = 'Kirayə') => (await post('/expense-categories', { name, color: '#EF4444' })).body.data;
  const expense = (categoryId, extra = {}) => ({
    categoryId,
    amount: 12.5,
    expenseDate: '2026-03-12T00:00:00.000',
    note: null,
    paymentMethod: 'CASH',
    affectsCash: true,
    ...extra,
  });
  const list = async (query = RANGE, token = tokens.OWNER) => api.call('GET', `/expenses?${query}`, { token });
  return { api, tokens, post, category, expense, list, clock };
}

test('expenses and their categories are for the managers of the token\'s restaurant only', async (t) => {
  const { api, tokens, category, expense, post } = await session(t);
  const kind = await category();
  const cases = [
    ['OWNER', 200, 201],
    ['MANAGER', 200, 201],
    ['CASHIER', 403, 403],
    ['WAITER', 403, 403],
    ['KITCHEN', 403, 403],
    [null, 401, 401],
  ];
  for (const [role, read, write] of cases) {
    const token = role && tokens[role];
    assert.equal((await api.call('GET', `/expenses?${RANGE}`, { token })).status, read, `list as ${role}`);
    assert.equal((await api.call('GET', '/expense-categories', { token })).status, read, `categories as ${role}`);
    assert.equal((await post('/expenses', expense(kind.id), { token })).status, write, `expense as ${role}`);
    assert.equal((await post('/expense-categories', { name: 'X', color: '#10B981' }, { token })).status, write, `category as ${role}`);
  }
  // The other restaurant sees none of it and cannot use its category.
  assert.deepEqual((await api.call('GET', '/expense-categories', { token: tokens.OTHER })).body.data, []);
  assert.deepEqual((await api.call('GET', `/expenses?${RANGE}`, { token: tokens.OTHER })).body.data, []);
  assert.equal((await post('/expenses', expense(kind.id), { token: tokens.OTHER })).status, 404);
});

test('an expense is kept to the qəpik, read on the restaurant\'s clock, by its recorder\'s name', async (t) => {
  const { api, tokens, post, category, expense, list } = await session(t);
  const kind = await category();
  const made = await post('/expenses', expense(kind.id, { note: '  ', invoiceImageUrl: 'http://x/p.png' }), { token: tokens.MANAGER });
  assert.equal(made.status, 201);
  assert.deepEqual(
    [made.body.data.amount, made.body.data.expenseDate, made.body.data.note, made.body.data.createdByName, made.body.data.category.name],
    [12.5, '2026-03-11T20:00:00.000Z', null, 'Murad Manager', 'Kirayə'],
  );
  assert.equal(api.server.store.states.of('tnt_demo_0001').expenses.items[0].qepik, 1250);
  const cases = [
    ['zero', { amount: 0 }, 400],
    ['negative', { amount: -3 }, 400],
    ['a third decimal', { amount: 12.345 }, 400],
    ['a text amount', { amount: '12.50' }, 400],
    ['too large', { amount: 1e20 }, 400],
    ['two decimals', { amount: 0.07 }, 201],
    ['a date with a zone', { expenseDate: '2026-03-12T00:00:00.000Z' }, 400],
    ['no such day', { expenseDate: '2026-02-30T00:00:00.000' }, 400],
    ['an unknown method', { paymentMethod: 'CHEQUE' }, 400],
    ['no cash flag', { affectsCash: undefined }, 400],
    ['an unknown category', { categoryId: 'exc_nope' }, 404],
  ];
  for (const [what, change, status] of cases) {
    const res = await post('/expenses', expense(kind.id, change));
    assert.equal(res.status, status, what);
  }
  const qepik = api.server.store.states.of('tnt_demo_0001').expenses.items.map((e) => e.qepik);
  assert.deepEqual(qepik, [1250, 7]);
  assert.equal((await list()).body.data.length, 2);
});

test('a repeated create answers as the first and changes nothing; the same key with another body is 409', async (t) => {
  const { api, post, category, expense, list } = await session(t);
  const kind = await category();
  const first = await post('/expenses', expense(kind.id), { key: 'k-1' });
  const again = await post('/expenses', expense(kind.id), { key: 'k-1' });
  assert.equal(again.status, 201);
  assert.deepEqual(again.body, first.body);
  assert.equal((await post('/expenses', expense(kind.id, { amount: 13 }), { key: 'k-1' })).status, 409);
  assert.equal((await list()).body.data.length, 1);
  const c1 = await post('/expense-categories', { name: 'Kommunal', color: '#10B981' }, { key: 'c-1' });
  const c2 = await post('/expense-categories', { name: 'Kommunal', color: '#10B981' }, { key: 'c-1' });
  assert.deepEqual(c2.body, c1.body);
  assert.equal((await post('/expense-categories', { name: 'Bazar', color: '#10B981' }, { key: 'c-1' })).status, 409);
  const journal = api.server.store.states.of('tnt_demo_0001').audit.filter((e) => e.action === 'CREATE');
  assert.deepEqual(journal.map((e) => e.entityType), ['expense_category', 'expense', 'expense_category']);
  assert.deepEqual(journal[1].changes, { categoryId: kind.id, amount: 12.5, paymentMethod: 'CASH', affectsCash: true, expenseDate: '2026-03-11T20:00:00.000Z' });
});

test('the list: UTC bounds required, newest first, at most the limit', async (t) => {
  const { post, category, expense, list } = await session(t);
  const kind = await category();
  for (const [date, amount] of [['2026-03-12T09:00:00.000', 1], ['2026-03-12T23:59:00.000', 2], ['2026-03-11T23:59:59.999', 3], ['2026-03-12T12:00:00', 4]]) {
    assert.equal((await post('/expenses', expense(kind.id, { expenseDate: date, amount }))).status, 201, date);
  }
  assert.deepEqual((await list()).body.data.map((e) => e.amount), [2, 4, 1]);
  assert.deepEqual((await list(`${RANGE}&limit=1`)).body.data.map((e) => e.amount), [2]);
  for (const query of ['', 'from=2026-03-11T20:00:00.000Z', `${RANGE}&limit=0`, `${RANGE}&limit=101`,
    'from=2026-03-11T20:00:00.000&to=2026-03-12T19:59:59.999Z', 'from=2026-03-12T20:00:00.000Z&to=2026-03-11T20:00:00.000Z']) {
    assert.equal((await list(query)).status, 400, query);
  }
});

test('a category needs a name and a colour "#RRGGBB"', async (t) => {
  const { post } = await session(t);
  const cases = [
    [{ name: '  Kirayə ', color: '#3B82F6' }, 201],
    [{ name: '   ', color: '#3B82F6' }, 400],
    [{ color: '#3B82F6' }, 400],
    [{ name: 'A', color: '3B82F6' }, 400],
    [{ name: 'A', color: '#3B82F' }, 400],
    [{ name: 'A', color: '#GGGGGG' }, 400],
  ];
  for (const [body, status] of cases) {
    const res = await post('/expense-categories', body);
    assert.equal(res.status, status, JSON.stringify(body));
    if (status === 201) assert.equal(res.body.data.name, 'Kirayə');
  }
});

test('a dropped answer: the expense is kept, the client hears nothing, and its repeat gets the first answer', async (t) => {
  const api = await startServer({ seed: twoTenantSeed(), control: true, accessTtlSeconds: 7 * 86400 });
  t.after(() => api.close());
  const token = (await api.call('POST', '/auth/login', { body: { pin: '1111', tenantSlug: 'velmora-demo' } })).body.data.tokens.accessToken;
  const category = (await api.call('POST', '/expense-categories', { token, body: { name: 'Bazarlıq', color: '#10B981' } })).body.data;
  const body = { categoryId: category.id, amount: 12.5, expenseDate: '2026-03-12T00:00:00.000', note: null, paymentMethod: 'CASH', affectsCash: true };
  const headers = { 'Idempotency-Key': 'drop-1' };

  assert.equal((await api.call('POST', '/control/drop-next-answer', { body: { path: '/expenses' } })).status, 200);
  await assert.rejects(api.call('POST', '/expenses', { token, body, headers }));
  const again = await api.call('POST', '/expenses', { token, body, headers });
  assert.equal(again.status, 201);
  const list = await api.call('GET', '/expenses?from=2026-03-01T00:00:00.000Z&to=2026-03-31T00:00:00.000Z', { token });
  assert.deepEqual(list.body.data.map((e) => [e.id, e.amount]), [[again.body.data.id, 12.5]]);

  // Only the next request is dropped, or as many as were asked for.
  assert.equal((await api.call('GET', '/expense-categories', { token })).status, 200);
  for (let i = 0; i < 2; i += 1) await api.call('POST', '/control/drop-next-answer', { body: { path: '/expense-categories/' } });
  await assert.rejects(api.call('GET', '/expense-categories', { token }));
  await assert.rejects(api.call('GET', '/expense-categories', { token }));
  assert.equal((await api.call('GET', '/expense-categories', { token })).status, 200);
  assert.equal((await api.call('POST', '/control/drop-next-answer', { body: { path: 'expenses' } })).status, 400);
  assert.equal((await api.call('POST', '/control/drop-next-answer', { body: {} })).status, 400);
});

test('without the control channel nothing can be dropped', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  assert.equal((await api.call('POST', '/control/drop-next-answer', { body: { path: '/expenses' } })).status, 404);
});
