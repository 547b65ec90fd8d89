'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function session() {
  const api = await startServer();
  const login = await api.call('POST', '/auth/login', { body: { pin: '4444', tenantSlug: 'velmora-demo' } });
  assert.equal(login.status, 200);
  const token = login.body.data.tokens.accessToken;
  const push = async (...items) => {
    const res = await api.call('POST', '/sync/push', { token, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const get = (id) => api.call('GET', `/orders/${id}`, { token });
  return { api, push, get };
}

const line = (clientItemId, productId, quantity = 1.0) => ({
  clientItemId, productId, quantity, discountPercent: 0.0, modifiers: [], notes: null,
});
const create = (clientId, payload) => ({ clientId, entityType: 'order', operation: 'create', payload });
const add = (clientId, orderId, items) => ({ clientId, entityType: 'order_items', operation: 'add', payload: { orderId, items } });

test('orders get numbers in turn, and the order answers with its table, waiter and named lines', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const [first] = await push(create('o-1', {
    orderType: 'DINE_IN', tableId: 'tbl_salon_1', notes: 'window',
    items: [{ ...line('l-1', 'prd_kebab', 2.0), modifiers: [{ id: 'm', name: 'Acı', price: 0.5 }], notes: 'az duz' }],
  }));
  const [second] = await push(create('o-2', { orderType: 'TAKEAWAY', tableId: null, items: [line('l-9', 'no-such-product')] }));

  const one = await get(first.serverId);
  assert.equal(one.status, 200);
  const order = one.body.data;
  assert.equal(order.orderNumber, '1');
  assert.equal(order.orderType, 'DINE_IN');
  assert.equal(order.notes, 'window');
  assert.equal(order.waiterName, 'Orxan Waiter');
  assert.deepEqual(order.table, { number: '1', floor: 'Salon' });
  assert.deepEqual(order.items.map(({ clientItemId, productId, productName, quantity, modifiers, notes }) =>
    ({ clientItemId, productId, productName, quantity, modifiers, notes })), [{
    clientItemId: 'l-1', productId: 'prd_kebab', productName: 'Lülə kabab', quantity: 2,
    modifiers: [{ id: 'm', name: 'Acı', price: 0.5 }], notes: 'az duz',
  }]);

  const other = (await get('o-2')).body.data; // by the terminal's own id
  assert.equal(other.id, second.serverId);
  assert.equal(other.orderNumber, '2');
  assert.equal(other.table, null);
  assert.equal(other.items[0].productName, 'Məhsul');
  assert.equal((await get('o-3')).status, 404);
});

test('an order on a table a terminal created answers with that table', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const login = await api.call('POST', '/auth/login', { body: { pin: '1111', tenantSlug: 'velmora-demo' } });
  const token = login.body.data.tokens.accessToken;
  const made = await api.call('POST', '/tables', { token, body: { id: 'tbl-new-12', number: '12', floor: 'Salon', seats: 4 } });
  assert.equal(made.status, 201);

  const [order] = await push(create('o-1', { orderType: 'DINE_IN', tableId: 'tbl-new-12', items: [line('l-1', 'prd_kebab')] }));
  assert.deepEqual((await get(order.serverId)).body.data.table, { number: '12', floor: 'Salon' });
  const [moved] = await push(create('o-2', { orderType: 'DINE_IN', tableId: 'tbl_salon_1', items: [line('l-2', 'prd_kebab')] }),
    { clientId: 'o-2', entityType: 'order', operation: 'update', payload: { tableId: 'tbl-new-12' } });
  assert.deepEqual((await get(moved.serverId)).body.data.table, { number: '12', floor: 'Salon' });
});

test('a table id of another restaurant names no table', async (t) => {
  const api = await startServer({ seed: twoTenantSeed() });
  t.after(() => api.close());
  const tokenOf = async (slug, pin) => (await api.call('POST', '/auth/login', { body: { pin, tenantSlug: slug } })).body.data.tokens.accessToken;
  const demo = await tokenOf('velmora-demo', '1111');
  assert.equal((await api.call('POST', '/tables', { token: demo, body: { id: 'tbl-new-12', number: '12', floor: 'Salon', seats: 4 } })).status, 201);
  const other = await tokenOf('other-place', '9090');
  const res = await api.call('POST', '/sync/push', { token: other, body: { deviceId: 'pos-9', items: [create('x-1', { orderType: 'DINE_IN', tableId: 'tbl-new-12', items: [] })] } });
  assert.equal(res.status, 200);
  const order = await api.call('GET', `/orders/${res.body.data[0].serverId}`, { token: other });
  assert.equal(order.body.data.table, null);
});

test('added lines find the order by either id and a line is added once', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const [created] = await push(create('o-1', { orderType: 'DINE_IN', items: [line('l-1', 'prd_tea'), line('l-1', 'prd_tea')] }));
  const cases = [
    ['by local id', add('a-1', 'o-1', [line('l-2', 'prd_ayran')]), ['l-1', 'l-2']],
    ['by server id', add('a-2', created.serverId, [line('l-3', 'prd_cola')]), ['l-1', 'l-2', 'l-3']],
    ['same batch again', add('a-2', created.serverId, [line('l-4', 'prd_cola')]), ['l-1', 'l-2', 'l-3']],
    ['known lines in a new batch', add('a-3', 'o-1', [line('l-2', 'prd_ayran'), line('l-5', 'prd_tea')]), ['l-1', 'l-2', 'l-3', 'l-5']],
    ['nothing left to add', add('a-4', 'o-1', []), ['l-1', 'l-2', 'l-3', 'l-5']],
  ];
  for (const [name, entry, lines] of cases) {
    const [result] = await push(entry);
    assert.equal(result.status, 'success', name);
    const order = (await get(created.serverId)).body.data;
    assert.deepEqual(order.items.map((i) => i.clientItemId), lines, name);
  }
  const [unknown] = await push(add('a-5', 'o-404', [line('l-6', 'prd_tea')]));
  assert.equal(unknown.status, 'error');
});

test('status and order changes find the order by either id and show on the order', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const update = (clientId, payload) => ({ clientId, entityType: 'order', operation: 'update', payload });
  const status = (clientId, payload) => ({ clientId, entityType: 'order_status', operation: 'update', payload });
  const [created] = await push(create('o-1', { orderType: 'DINE_IN', tableId: 'tbl_salon_1', salesChannelId: 'ch-1', items: [line('l-1', 'prd_tea')] }));
  const id = created.serverId;
  const view = async () => {
    const { status: code, body } = await get(id);
    assert.equal(code, 200);
    const { status: word, voidReason, notes, tableId, table, orderType, salesChannelId } = body.data;
    return { status: word, voidReason, notes, tableId, table, orderType, salesChannelId };
  };
  const start = { status: 'OPEN', voidReason: null, notes: null, tableId: 'tbl_salon_1', table: { number: '1', floor: 'Salon' }, orderType: 'DINE_IN', salesChannelId: 'ch-1' };
  const cases = [
    ['status by local id', status('o-1', { status: 'PREPARING' }), { status: 'PREPARING' }],
    ['status by server id', status(id, { status: 'READY' }), { status: 'READY' }],
    ['note', update('o-1', { notes: 'window\nrefund' }), { notes: 'window\nrefund' }],
    ['moved to a table of the terrace', update('o-1', { tableId: 'tbl_terrace_2' }), { tableId: 'tbl_terrace_2', table: { number: 'T2', floor: 'Teras' } }],
    ['moved to a table the catalog lacks', update('o-1', { tableId: 'tbl_gone' }), { tableId: 'tbl_gone', table: null }],
    ['type and channel', update('o-1', { orderType: 'TAKEAWAY', salesChannelId: null }), { orderType: 'TAKEAWAY', salesChannelId: null }],
    ['void with a reason', status(id, { status: 'VOID', voidReason: 'Test' }), { status: 'VOID', voidReason: 'Test' }],
    ['a status without a reason keeps it', status('o-1', { status: 'PAID' }), { status: 'PAID' }],
  ];
  let expected = start;
  for (const [name, entry, change] of cases) {
    const [result] = await push(entry);
    assert.equal(result.status, 'success', name);
    expected = { ...expected, ...change };
    assert.deepEqual(await view(), expected, name);
  }

  // A refused change leaves every field as it was.
  const refused = [
    ['an unknown order', update('o-404', { notes: 'x' })],
    ['a status that is no text', status('o-1', { status: 7 })],
    ['no status', status('o-1', { voidReason: 'x' })],
    ['a reason that is no text', status('o-1', { status: 'OPEN', voidReason: 5 })],
    ['a total that is no number', update('o-1', { notes: 'half', tableId: 'tbl_salon_2', totalAmount: 'ten' })],
  ];
  for (const [name, entry] of refused) {
    const [result] = await push(entry);
    assert.equal(result.status, 'error', name);
    assert.deepEqual(await view(), expected, name);
  }
});

// An order relayed by another terminal arrives under that terminal's sign-in:
// the order says who took it, and the server believes it only for its own staff.
test('an order counts as the sale of the staff member it names, else of the pusher', async (t) => {
  // 2026-03-10 14:00 in Baku.
  const api = await startServer({ seed: twoTenantSeed(), now: () => Date.parse('2026-03-10T10:00:00Z') });
  t.after(() => api.close());
  const signIn = async (pin) => (await api.call('POST', '/auth/login', { body: { pin, tenantSlug: 'velmora-demo' } })).body.data.tokens.accessToken;
  const waiterToken = await signIn('4444');
  const ownerToken = await signIn('1111');
  const cases = [
    ['the owner took it, the waiter relays it', { waiterId: 'usr_demo_owner', waiterName: 'Aysel Owner', cashierId: 'usr_demo_owner' },
      { waiterId: 'usr_demo_owner', waiterName: 'Aysel Owner', createdById: 'usr_demo_owner', cashierId: 'usr_demo_owner' }],
    ['the name is the restaurant\'s own record', { waiterId: 'usr_demo_manager', waiterName: 'Someone Else' },
      { waiterId: 'usr_demo_manager', waiterName: 'Murad Manager', createdById: 'usr_demo_manager', cashierId: 'usr_demo_waiter' }],
    ['a queue entry made before the order said who took it', {},
      { waiterId: 'usr_demo_waiter', waiterName: 'Orxan Waiter', createdById: 'usr_demo_waiter', cashierId: 'usr_demo_waiter' }],
    ['a member of another restaurant', { waiterId: 'usr_other_owner', waiterName: 'Other Boss', cashierId: 'usr_other_cashier' },
      { waiterId: 'usr_demo_waiter', waiterName: 'Orxan Waiter', createdById: 'usr_demo_waiter', cashierId: 'usr_demo_waiter' }],
    ['an unknown id or a name alone', { waiterId: 'usr_nobody', cashierId: 42 },
      { waiterId: 'usr_demo_waiter', waiterName: 'Orxan Waiter', createdById: 'usr_demo_waiter', cashierId: 'usr_demo_waiter' }],
  ];
  for (const [i, [name, takenBy, expected]] of cases.entries()) {
    const pushed = await api.call('POST', '/sync/push', {
      token: waiterToken,
      body: { deviceId: 'pos-master', items: [create(`o-${i}`, { orderType: 'TAKEAWAY', ...takenBy, items: [line(`l-${i}`, 'prd_tea')] })] },
    });
    assert.equal(pushed.body.data[0].status, 'success', name);
    const { waiterId, waiterName, createdById, cashierId } = (await api.call('GET', `/orders/o-${i}`, { token: waiterToken })).body.data;
    assert.deepEqual({ waiterId, waiterName, createdById, cashierId }, expected, name);
  }

  // The owner's relayed sale is the owner's in the staff report, not the relaying waiter's.
  await api.call('POST', '/sync/push', {
    token: waiterToken,
    body: { deviceId: 'pos-master', items: [{ clientId: 'o-0', entityType: 'order_status', operation: 'update', payload: { status: 'PAID' } }] },
  });
  const period = `from=${encodeURIComponent('2026-03-10T00:00:00.000')}&to=${encodeURIComponent('2026-03-10T23:59:59.999')}`;
  const staff = (await api.call('GET', `/reports/staff-performance?${period}`, { token: ownerToken })).body.data;
  const count = (id) => (staff.find((row) => row.id === id) ?? { ordersCount: 0 }).ordersCount;
  assert.equal(count('usr_demo_owner'), 1);
  assert.equal(count('usr_demo_waiter'), 0);
});
