'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('./helpers');

const PRINT_EVENT = { deviceId: 'd', deviceName: 'n', station: 's', printerTarget: 'p', trigger: 't', docType: 'KOT' };

// A wrong field is answered 400 with a message naming it, the first wrong one
// in the order the route reads them; what a field may hold differs per route
// and stays as the terminals know it.
test('request fields are refused with a 400 that names the field', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = (await api.call('POST', '/auth/login', { body: { pin: '3333' } })).body.data.tokens.accessToken;
  // The restaurant's settings are changed only by its owners and administrators.
  const owner = (await api.call('POST', '/auth/login', { body: { pin: '1111' } })).body.data.tokens.accessToken;
  const cases = [
    { name: 'missing text', path: '/print-jobs/claim', body: {}, message: '"deviceId" is required' },
    { name: 'only blanks', path: '/print-jobs/claim', body: { deviceId: '  ' }, message: '"deviceId" is required' },
    { name: 'text of another kind', path: '/print-jobs/claim', body: { deviceId: 7 }, message: '"deviceId" is required' },
    { name: 'sign-in text of another kind', path: '/auth/login', body: { pin: 1111 }, auth: false, message: '"pin" must be a string' },
    { name: 'sign-in text only blanks', path: '/auth/login', body: { pin: ' ' }, auth: false, message: '"pin" is required' },
    { name: 'first wrong field', path: '/print-events', body: { ...PRINT_EVENT, deviceName: '', docType: 3 }, message: '"deviceName" is required' },
    { name: 'optional text of another kind', path: '/alerts/pos-event', body: { type: 'blocked', details: [] }, message: '"details" must be a string' },
    { name: 'optional text or null', path: '/orders/manager-response', body: { callId: 'c', waiterId: 5, accepted: true }, message: '"waiterId" must be a string or null' },
    { name: 'truth value', path: '/orders/manager-response', body: { callId: 'c', accepted: 'yes' }, message: '"accepted" must be true or false' },
    { name: 'optional truth value given null', method: 'POST', path: '/menu/sales-channels', body: { name: 'Tel', requiresAddress: null }, as: owner, message: '"requiresAddress" must be true or false' },
    { name: 'object', method: 'PATCH', path: '/tenants/me/features', body: { autoAccept: [] }, as: owner, message: '"autoAccept" must be an object' },
    { name: 'field inside an object', method: 'PATCH', path: '/tenants/me/features', body: { autoAccept: { qrMenu: true } }, as: owner, message: '"autoAccept.waiter" must be true or false' },
    { name: 'list', path: '/sync/push', body: { deviceId: 'pos-1', items: {} }, message: '"items" must be a list' },
    { name: 'non-empty string', path: '/loyalty/redeem', body: { customerId: '', points: 1, orderId: 'o' }, message: '"customerId" must be a non-empty string' },
    { name: 'whole number in range', path: '/control/orders/seed', body: { count: 1, lines: 101 }, auth: false, message: '"lines" must be a whole number from 0 to 100' },
    { name: 'control text', path: '/control/refuse', body: { clientId: '' }, auth: false, message: '"clientId" is required' },
    { name: 'optional object given null', path: '/control/print-jobs', body: { kind: 'KOT', orderId: 'o', payload: null }, auth: false, message: '"payload" must be an object' },
  ];
  for (const c of cases) {
    const res = await api.call(c.method ?? 'POST', c.path, { token: c.auth === false ? undefined : c.as ?? token, body: c.body });
    assert.equal(res.status, 400, c.name);
    assert.deepEqual(res.body, { statusCode: 400, error: 'Bad Request', message: c.message }, c.name);
  }
});

test('fields a route takes blank or leaves out are accepted', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = (await api.call('POST', '/auth/login', { body: { pin: '3333' } })).body.data.tokens.accessToken;

  // Control texts need only be non-empty.
  const job = await api.call('POST', '/control/print-jobs', { body: { kind: ' ', orderId: ' ' } });
  assert.equal(job.status, 201);
  assert.deepEqual(job.body.data, { id: 'pj_1', orderId: ' ', kind: ' ', orderNumber: null, payload: {} });

  // Optional texts left out or null.
  const answer = await api.call('POST', '/orders/manager-response', { token, body: { callId: 'c', tableId: null, accepted: false } });
  assert.equal(answer.status, 200);
  assert.deepEqual(answer.body.data, { callId: 'c', waiterId: null, tableId: null, tableNumber: null, accepted: false });

  // The waiter-printer terminal is chosen by the managing roles.
  const manager = (await api.call('POST', '/auth/login', { body: { pin: '2222' } })).body.data.tokens.accessToken;
  const waiterPrinter = await api.call('PATCH', '/tenants/me/waiter-printer-device', { token: manager, body: { deviceId: null } });
  assert.equal(waiterPrinter.status, 200);
  assert.deepEqual(waiterPrinter.body, { deviceId: null });
  const missing = await api.call('PATCH', '/tenants/me/waiter-printer-device', { token: manager, body: {} });
  assert.equal(missing.status, 400);
  assert.equal(missing.body.message, '"deviceId" is required');
});
