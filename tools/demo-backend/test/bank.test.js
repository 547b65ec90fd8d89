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

const INITIATE = '/integrations/payments/PASHABANK/initiate';
const STATUS = '/integrations/payments/pashabank/status/';
const start = { orderId: 'ord-1', orderNumber: 'a1b2c3', amount: 1235, currency: 'AZN', tenantId: 'tnt_other_0002' };

async function statusOf(api, token, tx, tenantId) {
  return api.call('GET', `${STATUS}${encodeURIComponent(tx)}?tenantId=${encodeURIComponent(tenantId)}`, { token });
}

test('a started payment links to the demo page, whose buttons set its status once', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const me = (await api.call('GET', '/auth/me', { token: demo })).body.data.tenantId;
  const started = await api.call('POST', INITIATE, { token: demo, body: start });
  assert.equal(started.status, 200);
  assert.equal(started.body.success, true);
  const { transactionId, paymentUrl } = started.body;
  assert.equal(typeof transactionId, 'string');
  assert.equal(paymentUrl, `${api.baseUrl}/integrations/payments/pashabank/demo/${transactionId}`);
  assert.deepEqual((await statusOf(api, demo, transactionId, me)).body,
    { transactionId, status: 'PENDING', amount: 1235 });

  const pageAnswer = await fetch(paymentUrl);
  assert.equal(pageAnswer.status, 200);
  assert.match(pageAnswer.headers.get('content-type'), /^text\/html/);
  const html = await pageAnswer.text();
  assert.match(html, /12\.35 ₼/);
  assert.match(html, /Sifariş #a1b2c3/);
  assert.match(html, new RegExp(`action="${transactionId}/pay"`));

  assert.equal((await fetch(`${paymentUrl}/pay`, { method: 'POST' })).status, 200);
  assert.equal((await statusOf(api, demo, transactionId, me)).body.status, 'SUCCESS');
  assert.equal((await fetch(`${paymentUrl}/decline`, { method: 'POST' })).status, 409, 'decided once');
  assert.equal((await statusOf(api, demo, transactionId, me)).body.status, 'SUCCESS');

  const second = (await api.call('POST', INITIATE, { token: demo, body: start })).body;
  assert.notEqual(second.transactionId, transactionId);
  assert.equal((await fetch(`${second.paymentUrl}/decline`, { method: 'POST' })).status, 200);
  assert.equal((await statusOf(api, demo, second.transactionId, me)).body.status, 'FAILED');
});

test('the status belongs to the token\'s restaurant only', async (t) => {
  const { api, demo, other } = await twoRestaurants(t);
  const me = (await api.call('GET', '/auth/me', { token: demo })).body.data.tenantId;
  const { transactionId } = (await api.call('POST', INITIATE, { token: demo, body: start })).body;
  assert.equal((await statusOf(api, demo, transactionId, 'tnt_other_0002')).status, 403, 'a tenantId not the token\'s');
  assert.equal((await statusOf(api, other, transactionId, 'tnt_other_0002')).status, 404, 'another restaurant\'s payment');
  assert.equal((await statusOf(api, demo, 'no-such-payment', me)).status, 404);
  assert.equal((await api.call('GET', `${STATUS}${transactionId}`)).status, 401);
  assert.equal((await fetch(`${api.baseUrl}/integrations/payments/pashabank/demo/no-such-payment/pay`, { method: 'POST' })).status, 404);
});

test('a start without a readable order and amount is refused', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const cases = [
    { ...start, orderId: '' },
    { ...start, orderNumber: 12 },
    { ...start, amount: 12.35 },
    { ...start, amount: '1235' },
    { ...start, amount: 0 },
    { ...start, currency: 'USD' },
  ];
  for (const body of cases) {
    assert.equal((await api.call('POST', INITIATE, { token: demo, body })).status, 400, JSON.stringify(body));
  }
  assert.equal((await api.call('POST', INITIATE, { body: start })).status, 401);
});

test('the page shows what the terminal sent as text, never as markup', async (t) => {
  const { api, demo } = await twoRestaurants(t);
  const { paymentUrl } = (await api.call('POST', INITIATE, {
    token: demo,
    body: { ...start, orderNumber: '<script>alert(1)</script>' },
  })).body;
  const html = await (await fetch(paymentUrl)).text();
  assert.ok(!html.includes('<script>'));
  assert.match(html, /&#60;script&#62;/);
});
