'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, twoTenantSeed } = require('./helpers');

async function session() {
  const api = await startServer({ seed: twoTenantSeed() });
  const signIn = async (pin, tenantSlug) => {
    const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
    assert.equal(res.status, 200);
    return res.body.data.tokens.accessToken;
  };
  const token = await signIn('3333', 'velmora-demo');
  const other = await signIn('9090', 'other-place');
  const push = async (items, as = token) => {
    const res = await api.call('POST', '/sync/push', { token: as, body: { deviceId: 'pos-1', items } });
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const get = async (id) => (await api.call('GET', `/orders/${encodeURIComponent(id)}`, { token })).body.data;
  return { api, push, get, other };
}

const line = (clientItemId, productId, { quantity = 1.0, discountPercent = 0.0, modifiers = [] } = {}) => ({
  clientItemId, productId, quantity, discountPercent, modifiers, notes: null,
});
// As the terminal sends it: its subtotal and service charge give the rate.
const create = (clientId, items, { subtotal, serviceCharge = 0 }) => ({
  clientId, entityType: 'order', operation: 'create',
  payload: { orderType: 'DINE_IN', tableId: null, subtotal, totalAmount: subtotal + serviceCharge, ...(serviceCharge > 0 ? { serviceCharge } : {}), items },
});
const add = (clientId, orderId, items) => ({ clientId, entityType: 'order_items', operation: 'add', payload: { orderId, items } });
const drop = (clientId, orderId, itemIds) => ({ clientId, entityType: 'order_items', operation: 'delete', payload: { orderId, itemIds } });

function money(order) {
  const cents = (v) => Math.round(v * 100) / 100;
  return {
    subtotal: cents(order.subtotal),
    discountAmount: cents(order.discountAmount),
    serviceCharge: cents(order.serviceCharge),
    totalAmount: cents(order.totalAmount),
    vatAmount: cents(order.vatAmount),
  };
}

// Two kebabs (12 each), a large Margherita with extra cheese (11 + 2 + 1.5) at
// half price, and a tea (1.5) that some roads add and delete again.
const KEBABS = line('l-a', 'prd_kebab', { quantity: 2.0 });
const PIZZA = line('l-b', 'prd_margherita', {
  discountPercent: 50.0,
  modifiers: [{ id: 'mod_size_large', name: 'Böyük', price: 2.0 }, { id: 'mod_extra_cheese', name: 'Əlavə pendir', price: 1.5 }],
});
const TEA = line('l-c', 'prd_tea');

test('the same lines come to the same money by every road, with line discounts and a 10 % service charge', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  // 24 + 14.5 before discounts; 7.25 off the pizza; 10 % of 38.5; 18 % VAT in 31.25.
  const expected = { subtotal: 38.5, discountAmount: 7.25, serviceCharge: 3.85, totalAmount: 35.1, vatAmount: 4.77 };
  const roads = [
    ['create', (id) => [create(id, [KEBABS, PIZZA], { subtotal: 38.5, serviceCharge: 3.85 })]],
    ['create, then add', (id) => [create(id, [KEBABS], { subtotal: 24, serviceCharge: 2.4 }), add(`${id}-add`, id, [PIZZA])]],
    ['create, then delete', (id) => [create(id, [KEBABS, PIZZA, TEA], { subtotal: 40, serviceCharge: 4 }), drop(`${id}-del`, id, ['l-c'])]],
    ['create, add two, delete one', (id) => [
      create(id, [KEBABS], { subtotal: 24, serviceCharge: 2.4 }),
      add(`${id}-add`, id, [PIZZA, TEA]),
      drop(`${id}-del`, id, ['l-c']),
    ]],
  ];
  for (const [name, entries] of roads) {
    const results = await push(entries(name));
    assert.ok(results.every((r) => r.status === 'success'), `${name}: ${JSON.stringify(results)}`);
    const order = await get(name);
    assert.deepEqual(money(order), expected, name);
    assert.deepEqual(order.items.map((l) => [l.clientItemId, l.unitPrice, l.totalAmount]), [['l-a', 12, 24], ['l-b', 14.5, 7.25]], name);
  }
});

test('a table\'s second round is billed with both rounds', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  await push([create('o-1', [line('l-1', 'prd_plov')], { subtotal: 18.5 })]);
  assert.equal((await get('o-1')).totalAmount, 18.5);
  await push([add('a-1', 'o-1', [line('l-2', 'prd_tea')])]);
  const order = await get('o-1');
  assert.equal(order.totalAmount, 20);
  assert.deepEqual(order.items.map((l) => [l.productName, l.unitPrice, l.totalAmount]), [['Şah plov', 18.5, 18.5], ['Çay (armudu stəkan)', 1.5, 1.5]]);
});

test('lines are priced from the catalog, not from what the terminal sends', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const cases = [
    ['the catalog price', line('l-1', 'prd_kebab'), 12],
    ['the catalog price of a known modifier', line('l-1', 'prd_margherita', { modifiers: [{ id: 'mod_size_large', name: 'Böyük', price: 99 }] }), 13],
    ['the sent price of a modifier the catalog lacks', line('l-1', 'prd_kebab', { modifiers: [{ id: 'm-x', name: 'Acı', price: 0.5 }] }), 12.5],
    ['a product the catalog lacks costs nothing', line('l-1', 'no-such-product'), 0],
    ['times the quantity, less the line discount', line('l-1', 'prd_tea', { quantity: 4.0, discountPercent: 25.0 }), 4.5],
  ];
  for (const [i, [name, item, total]] of cases.entries()) {
    const [result] = await push([{ ...create(`o-${i}`, [item], { subtotal: 1 }), payload: { orderType: 'TAKEAWAY', subtotal: 1, totalAmount: 1, items: [item] } }]);
    assert.equal(result.status, 'success', name);
    const order = await get(`o-${i}`);
    assert.equal(order.items[0].totalAmount, total, name);
    assert.equal(order.totalAmount, total, name);
  }
});

test('a combo\'s parts come to the combo\'s price before discounts, as the terminal bills it', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  // The business lunch is 17; its parts are 12 + 5.5 + 2 in the catalog.
  const percent = (1 - 17 / 19.5) * 100;
  const part = (clientItemId, productId) => ({ clientItemId, productId, quantity: 1.0, discountPercent: percent, notes: '[Kombo: Biznes nahar]' });
  await push([create('o-1', [part('c-1', 'prd_kebab'), part('c-2', 'prd_shepherd'), part('c-3', 'prd_ayran')], { subtotal: 17, serviceCharge: 1.7 })]);
  const order = await get('o-1');
  assert.deepEqual(money(order), { subtotal: 17, discountAmount: 0, serviceCharge: 1.7, totalAmount: 18.7, vatAmount: 2.59 });
  assert.ok(order.items.every((l) => l.discountPercent === 0 && l.discountAmount === 0));
});

test('a combo\'s parts are whole qəpik and add up to its price, whatever the percents leave over', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const price = { prd_kebab: 12, prd_shepherd: 5.5, prd_ayran: 2, prd_tea: 1.5, prd_caesar: 8.9, prd_water: 1 };
  // The percent the older terminal gave every part alike: (1 - combo price / list prices) x 100.
  const alike = (comboPrice, parts) => {
    const list = parts.reduce((sum, [id, qty]) => sum + price[id] * qty, 0);
    return parts.map(() => (1 - comboPrice / list) * 100);
  };
  // The percents the terminal gives now: each part brought to its qəpik share.
  const shared = (shares) => (comboPrice, parts, lineQty) =>
    parts.map(([id, qty], i) => (1 - shares[i] / 100 / (price[id] * qty * lineQty)) * 100);
  const cases = [
    // name, combo price, parts [product, quantity in the combo], combo quantity, percents, the parts' totals
    ['the business lunch at 17', 17, [['prd_kebab', 1], ['prd_shepherd', 1], ['prd_ayran', 1]], 1, alike, [10.47, 4.79, 1.74]],
    ['as the terminal now shares it', 17, [['prd_kebab', 1], ['prd_shepherd', 1], ['prd_ayran', 1]], 1, shared([1047, 479, 174]), [10.47, 4.79, 1.74]],
    ['a prime amount of qəpik (17.03)', 17.03, [['prd_kebab', 1], ['prd_shepherd', 1], ['prd_ayran', 1]], 1, alike, [10.49, 4.8, 1.74]],
    ['one qəpik', 0.01, [['prd_kebab', 1], ['prd_shepherd', 1], ['prd_ayran', 1]], 1, alike, [0.01, 0, 0]],
    ['sold three times', 17, [['prd_kebab', 1], ['prd_shepherd', 1], ['prd_ayran', 1]], 3, alike, [31.39, 14.38, 5.23]],
    ['a part twice in the combo, sold twice', 9.97, [['prd_caesar', 1], ['prd_tea', 2], ['prd_water', 1]], 2, alike, [13.77, 4.63, 1.54]],
    ['two parts', 0.07, [['prd_tea', 1], ['prd_water', 1]], 1, alike, [0.05, 0.02]],
    ['seven parts of one price', 1.01, Array.from({ length: 7 }, () => ['prd_water', 1]), 1, alike, [0.17, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14]],
  ];
  for (const [i, [name, comboPrice, parts, lineQty, percents, totals]] of cases.entries()) {
    const sent = percents(comboPrice, parts, lineQty);
    const items = parts.map(([productId, qty], k) => ({
      clientItemId: `c-${i}-${k}`, productId, quantity: qty * lineQty, discountPercent: sent[k], notes: '[Kombo: Test]',
    }));
    const expected = Math.round(comboPrice * lineQty * 100);
    const [result] = await push([create(`o-${i}`, items, { subtotal: expected / 100 })]);
    assert.equal(result.status, 'success', name);
    const order = await get(`o-${i}`);
    const cents = order.items.map((l) => l.totalAmount * 100);
    assert.ok(cents.every((c) => Math.abs(c - Math.round(c)) < 1e-6), `${name}: ${cents}`);
    assert.equal(Math.round(cents.reduce((a, c) => a + c, 0)), expected, name);
    assert.equal(Math.round(order.subtotal * 100), expected, name);
    order.items.forEach((l) => assert.ok(Math.abs(l.unitPrice * l.quantity - l.totalAmount) < 1e-9, name));
    assert.deepEqual(order.items.map((l) => Math.round(l.totalAmount * 100) / 100), totals, name);
  }
});

test('an order discount stays through added and deleted lines, as far as the total reaches', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  await push([
    create('o-1', [line('l-1', 'prd_kebab'), line('l-2', 'prd_tea')], { subtotal: 13.5 }),
    { clientId: 'o-1', entityType: 'order', operation: 'update', payload: { discountAmount: 3.0, totalAmount: 10.5 } },
  ]);
  const steps = [
    ['an added line', add('a-1', 'o-1', [line('l-3', 'prd_ayran')]), { subtotal: 15.5, discountAmount: 3, totalAmount: 12.5 }],
    ['a deleted line', drop('d-1', 'o-1', ['l-1']), { subtotal: 3.5, discountAmount: 3, totalAmount: 0.5 }],
    ['down to less than the discount', drop('d-2', 'o-1', ['l-3']), { subtotal: 1.5, discountAmount: 1.5, totalAmount: 0 }],
  ];
  for (const [name, entry, figures] of steps) {
    const [result] = await push([entry]);
    assert.equal(result.status, 'success', name);
    const { subtotal, discountAmount, totalAmount } = money(await get('o-1'));
    assert.deepEqual({ subtotal, discountAmount, totalAmount }, figures, name);
  }
});

test('a deletion drops lines by either id once, and is refused where a server refuses it', async (t) => {
  const { api, push, get, other } = await session();
  t.after(() => api.close());
  const [created] = await push([create('o-1', [line('l-1', 'prd_kebab'), line('l-2', 'prd_tea'), line('l-3', 'prd_ayran')], { subtotal: 15.5 })]);
  const serverLineId = (await get('o-1')).items[1].id;

  const cases = [
    ['by the terminal\'s line id and the local order id', drop('d-1', 'o-1', ['l-1']), ['l-2', 'l-3'], 3.5],
    ['by the server\'s line id and order id', drop('d-2', created.serverId, [serverLineId]), ['l-3'], 2],
    ['the same deletion again changes nothing', drop('d-2', 'o-1', ['l-3']), ['l-3'], 2],
    ['a line dropped before is passed over', drop('d-3', 'o-1', ['l-1']), ['l-3'], 2],
  ];
  for (const [name, entry, lines, total] of cases) {
    const [result] = await push([entry]);
    assert.deepEqual(result, { clientId: entry.clientId, status: 'success' }, name);
    const order = await get('o-1');
    assert.deepEqual(order.items.map((l) => l.clientItemId), lines, name);
    assert.equal(order.totalAmount, total, name);
  }

  const refused = [
    ['an unknown order', drop('x-1', 'o-404', ['l-3'])],
    ['no order id', { ...drop('x-2', 'o-1', ['l-3']), payload: { itemIds: ['l-3'] } }],
    ['ids that are no list', drop('x-3', 'o-1', 'l-3')],
    ['an id that is no text', drop('x-4', 'o-1', [7])],
  ];
  for (const [name, entry] of refused) {
    const [result] = await push([entry]);
    assert.equal(result.status, 'error', name);
    assert.equal(typeof result.error, 'string', name);
  }
  // Another restaurant's token does not reach the order.
  const [foreign] = await push([drop('x-5', 'o-1', ['l-3'])], other);
  assert.equal(foreign.status, 'error');
  // A paid order keeps its lines.
  await push([{ clientId: 'o-1', entityType: 'order_status', operation: 'update', payload: { status: 'PAID' } }]);
  const [closed] = await push([drop('x-6', 'o-1', ['l-3'])]);
  assert.equal(closed.status, 'error');
  const order = await get('o-1');
  assert.deepEqual(order.items.map((l) => l.clientItemId), ['l-3']);
  assert.equal(order.totalAmount, 2);
});

test('a delivery fee is charged once, on top of the lines, whatever the lines do', async (t) => {
  const { api, push, get } = await session();
  t.after(() => api.close());
  const delivery = (clientId, items, subtotal, deliveryFee) => ({
    clientId, entityType: 'order', operation: 'create',
    payload: { orderType: 'DELIVERY', tableId: null, subtotal, totalAmount: subtotal + deliveryFee, deliveryFee, items },
  });
  // A kebab (12) with a fee of 3: 15 to pay, the fee kept as its own figure.
  const first = await push([delivery('dl-1', [line('d-a', 'prd_kebab')], 12, 3)]);
  assert.equal(first[0].status, 'success', JSON.stringify(first));
  let order = await get('dl-1');
  assert.deepEqual([order.subtotal, order.deliveryFee, order.totalAmount], [12, 3, 15]);

  // The same entry again, a line added, a line dropped: the fee stays once.
  await push([delivery('dl-1', [line('d-a', 'prd_kebab')], 12, 3)]);
  assert.equal((await get('dl-1')).totalAmount, 15, 'a repeated create adds nothing');
  await push([add('dl-1-add', 'dl-1', [line('d-b', 'prd_tea')])]);
  order = await get('dl-1');
  assert.deepEqual([order.subtotal, order.deliveryFee, order.totalAmount], [13.5, 3, 16.5]);
  await push([drop('dl-1-del', 'dl-1', ['d-a'])]);
  order = await get('dl-1');
  assert.deepEqual([order.subtotal, order.deliveryFee, order.totalAmount], [1.5, 3, 4.5]);

  // An order without a fee has none; a negative fee is refused.
  await push([create('dl-2', [line('d-c', 'prd_kebab')], { subtotal: 12 })]);
  order = await get('dl-2');
  assert.deepEqual([order.deliveryFee, order.totalAmount], [0, 12]);
  const refused = await push([delivery('dl-3', [line('d-d', 'prd_kebab')], 12, -3)]);
  assert.equal(refused[0].status, 'error');
  assert.match(refused[0].error, /deliveryFee/);
});

