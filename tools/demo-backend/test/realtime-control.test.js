'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { io: connectSocket } = require('socket.io-client');
const { startServer } = require('./helpers');

function open(origin, nsp, options = {}) {
  return connectSocket(`${origin}${nsp}`, { transports: ['websocket'], reconnection: false, forceNew: true, ...options });
}

function outcome(socket) {
  return new Promise((resolve) => {
    socket.once('connect', () => resolve('connect'));
    socket.once('connect_error', (err) => resolve(`refused: ${err.message}`));
  });
}

function nextEvent(socket, event) {
  return new Promise((resolve) => socket.once(event, (...args) => resolve(args)));
}

async function signedIn(api) {
  const res = await api.call('POST', '/auth/login', { body: { pin: '3333', tenantSlug: 'velmora-demo' } });
  return res.body.data.tokens.accessToken;
}

test('the echo namespace exists only with the control channel', async (t) => {
  const api = await startServer();
  t.after(() => api.close());
  const socket = open(api.origin, '/control-echo');
  t.after(() => socket.disconnect());
  assert.equal(await outcome(socket), 'refused: Invalid namespace');
  assert.equal((await api.call('POST', '/control/realtime/drop')).status, 404);
  assert.equal((await api.call('POST', '/control/realtime/emit', { body: { event: 'x' } })).status, 404);
});

test('the echo namespace greets, echoes, answers acks, asks for acks, refuses on demand and says goodbye', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());

  const refused = open(api.origin, '/control-echo', { auth: { refuse: 'Not today' } });
  t.after(() => refused.disconnect());
  assert.equal(await outcome(refused), 'refused: Not today');

  const socket = open(api.origin, '/control-echo', { auth: { who: 'me' }, extraHeaders: { 'X-Probe': 'p-1' } });
  t.after(() => socket.disconnect());
  const welcome = nextEvent(socket, 'welcome');
  assert.equal(await outcome(socket), 'connect');
  const [greeting] = await welcome;
  assert.deepEqual(greeting.auth, { who: 'me' });
  assert.equal(greeting.headers['x-probe'], 'p-1');
  assert.equal(greeting.id, socket.id);

  const echoed = nextEvent(socket, 'note');
  socket.emit('note', { a: [1, { b: null }] }, 'two', 3);
  assert.deepEqual(await echoed, [{ a: [1, { b: null }] }, 'two', 3]);

  const acked = await socket.timeout(2000).emitWithAck('question', 'x', { y: 1 });
  assert.deepEqual(acked, 'x'); // emitWithAck gives the first argument

  socket.once('pick', (n, ack) => ack(n + 1, 'done'));
  const answered = nextEvent(socket, 'answered');
  socket.emit('ask', 'pick', 41);
  assert.deepEqual(await answered, [[42, 'done']]);

  const gone = nextEvent(socket, 'disconnect');
  socket.emit('bye');
  assert.equal((await gone)[0], 'io server disconnect');
});

test('control routes emit to a tenant\'s realtime sockets and drop every connection', async (t) => {
  const api = await startServer({ control: true });
  t.after(() => api.close());
  const token = await signedIn(api);
  const socket = open(api.origin, '/realtime', { auth: { token } });
  t.after(() => socket.disconnect());
  assert.equal(await outcome(socket), 'connect');

  const cases = [
    ['one payload', { event: 'order.created', payload: { data: { orderId: 'o-1' } } }, [{ data: { orderId: 'o-1' } }]],
    ['a null payload', { event: 'order.paid', payload: null }, [null]],
    ['several arguments', { event: 'manager.call', args: ['a', 2, [3]] }, ['a', 2, [3]]],
    ['no arguments', { event: 'inventory.low' }, []],
  ];
  for (const [name, body, args] of cases) {
    const received = nextEvent(socket, body.event);
    const res = await api.call('POST', '/control/realtime/emit', { body });
    assert.equal(res.status, 200, name);
    assert.equal(res.body.data.reached, 1, name);
    assert.deepEqual(await received, args, name);
  }
  const other = await api.call('POST', '/control/realtime/emit', { body: { event: 'order.paid', payload: {}, tenantId: 'tnt_nobody' } });
  assert.equal(other.body.data.reached, 0);

  const bad = [
    ['no event', {}],
    ['reserved name', { event: 'disconnect' }],
    ['args not a list', { event: 'x', args: 'y' }],
    ['both forms', { event: 'x', args: [], payload: 1 }],
  ];
  for (const [name, body] of bad) assert.equal((await api.call('POST', '/control/realtime/emit', { body })).status, 400, name);

  const echo = open(api.origin, '/control-echo');
  t.after(() => echo.disconnect());
  assert.equal(await outcome(echo), 'connect');
  const reasons = Promise.all([nextEvent(socket, 'disconnect'), nextEvent(echo, 'disconnect')]);
  const dropped = await api.call('POST', '/control/realtime/drop');
  assert.equal(dropped.body.data.dropped, 2);
  // A dropped connection looks like a network failure, not a server's goodbye.
  assert.deepEqual((await reasons).map(([reason]) => reason), ['transport close', 'transport close']);
});

test('ping timing is taken from the options', async (t) => {
  // A long timeout so that a busy machine's late pong does not end the test.
  const api = await startServer({ control: true, pingIntervalMs: 100, pingTimeoutMs: 2000 });
  t.after(() => api.close());
  const socket = open(api.origin, '/control-echo');
  t.after(() => socket.disconnect());
  assert.equal(await outcome(socket), 'connect');
  // Three pings come within seconds, not the default 75.
  const started = Date.now();
  await new Promise((resolve, reject) => {
    let pings = 0;
    const timer = setTimeout(() => reject(new Error(`only ${pings} pings`)), 5000);
    socket.io.on('ping', () => {
      if (++pings !== 3) return;
      clearTimeout(timer);
      resolve();
    });
  });
  assert.ok(Date.now() - started < 5000);
  assert.equal(socket.connected, true);
});
