'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: delay } = require('node:timers/promises');
const { io: connectSocket } = require('socket.io-client');
const { startServer, twoTenantSeed, holdsSecret } = require('./helpers');

const DEMO = 'tnt_demo_0001';
const ROLES = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER', 'CASHIER', 'WAITER', 'KITCHEN', 'RECEPTION'];
const FLOOR = ['CASHIER', 'WAITER', 'KITCHEN', 'RECEPTION'];

// The accounts each role may create, change and delete, given as lists so a
// slip in the server's ranks shows here.
const MAY_MANAGE = {
  SUPER_ADMIN: ROLES,
  OWNER: ['OWNER', 'ADMIN', 'MANAGER', ...FLOOR],
  ADMIN: ['ADMIN', 'MANAGER', ...FLOOR],
  MANAGER: ['MANAGER', ...FLOOR],
  CASHIER: [],
  WAITER: [],
  KITCHEN: [],
  RECEPTION: [],
};

// The demo restaurant with one member of every role (the seed's five and
// these three), and the other restaurant of the helpers.
const PINS = { SUPER_ADMIN: '6666', OWNER: '1111', ADMIN: '7777', MANAGER: '2222', CASHIER: '3333', WAITER: '4444', KITCHEN: '5555', RECEPTION: '8888' };

function staffSeed() {
  const seed = twoTenantSeed();
  seed.tenants[0].users.push(
    { id: 'usr_demo_super', email: 'root@velmora-demo.test', fullName: 'Root', role: 'SUPER_ADMIN', pin: '6666' },
    { id: 'usr_demo_admin', email: 'admin@velmora-demo.test', fullName: 'Admin', role: 'ADMIN', pin: '7777' },
    { id: 'usr_demo_reception', email: 'desk@velmora-demo.test', fullName: 'Desk', role: 'RECEPTION', pin: '8888' },
  );
  return seed;
}

async function staffServer(t, options = {}) {
  const api = await startServer({ seed: staffSeed(), ...options });
  t.after(() => api.close());
  const signIn = async (pin, tenantSlug = 'velmora-demo') => {
    const res = await api.call('POST', '/auth/login', { body: { pin, tenantSlug } });
    assert.equal(res.status, 200, `sign-in with ${pin}`);
    return res.body.data.tokens;
  };
  const tokens = {};
  for (const role of ROLES) tokens[role] = (await signIn(PINS[role])).accessToken;
  const tenant = api.server.store.tenants.get(DEMO);
  const member = (id) => tenant.users.find((u) => u.id === id);
  return { api, tokens, tenant, member, signIn };
}

test('who may create, change and delete which accounts', async (t) => {
  const { api, tokens, tenant, member } = await staffServer(t);
  const store = api.server.store;
  const wrong = [];
  const expect = (name, res, allowed, okStatus) => {
    const status = allowed ? okStatus : 403;
    if (res.status !== status) wrong.push(`${name}: ${res.status}, expected ${status}`);
  };
  let nextPin = 1000;

  for (const writer of ROLES) {
    const token = tokens[writer];
    const may = (role) => MAY_MANAGE[writer].includes(role);

    for (const role of ROLES) {
      const res = await api.call('POST', '/hr/employees', {
        token, body: { fullName: 'New', role, pin: String(nextPin++) },
      });
      expect(`${writer} creates ${role}`, res, may(role), 201);
      if (res.status === 201) store.removeUser(tenant, member(res.body.data.id));
    }

    for (const present of ROLES) {
      for (const role of ROLES) {
        const target = store.addUser(tenant, { fullName: 'Target', role: present });
        const res = await api.call('PATCH', `/hr/employees/${target.id}`, { token, body: { role } });
        const allowed = may(present) && may(role);
        expect(`${writer} changes ${present} to ${role}`, res, allowed, 200);
        if (target.role !== (allowed ? role : present)) wrong.push(`${writer} changes ${present} to ${role}: now ${target.role}`);
        store.removeUser(tenant, target);
      }

      const target = store.addUser(tenant, { fullName: 'Target', role: present });
      const res = await api.call('DELETE', `/hr/employees/${target.id}`, { token });
      expect(`${writer} deletes ${present}`, res, may(present), 200);
      if (Boolean(member(target.id)) === may(present)) wrong.push(`${writer} deletes ${present}: still there ${Boolean(member(target.id))}`);
      if (member(target.id)) store.removeUser(tenant, target);
    }
  }
  assert.deepEqual(wrong, []);
  assert.equal(tenant.users.length, 8, 'the matrix left the staff as it found it');
});

test('a new member signs in with the PIN and password given, and changes keep what they leave out', async (t) => {
  const { api, tokens, member, signIn } = await staffServer(t);
  const owner = tokens.OWNER;
  const created = await api.call('POST', '/hr/employees', {
    token: owner,
    body: { fullName: ' Kamran Host ', email: ' Kamran@Velmora-Demo.test', role: 'RECEPTION', pin: '0420', password: 'door', canAcceptPayment: false },
  });
  assert.equal(created.status, 201);
  const { id } = created.body.data;
  assert.deepEqual(created.body.data, {
    id, fullName: 'Kamran Host', email: 'kamran@velmora-demo.test', role: 'RECEPTION', isActive: true, canAcceptPayment: false,
  });
  assert.equal((await signIn('0420')).accessToken.startsWith('at_'), true);
  const byEmail = { brandSlug: 'velmora-demo', email: 'kamran@velmora-demo.test', password: 'door' };
  assert.equal((await api.call('POST', '/auth/login', { body: byEmail })).status, 200);

  // A change that gives no PIN (left out, empty or null) and no password keeps both.
  for (const body of [{ fullName: 'Kamran H.' }, { pin: '' }, { pin: null, password: '' }, {}]) {
    const res = await api.call('PATCH', `/hr/employees/${id}`, { token: owner, body });
    assert.equal(res.status, 200, JSON.stringify(body));
    assert.deepEqual(res.body.data, {
      id, fullName: 'Kamran H.', email: 'kamran@velmora-demo.test', role: 'RECEPTION', isActive: true, canAcceptPayment: false,
    }, JSON.stringify(body));
    await signIn('0420');
    assert.equal((await api.call('POST', '/auth/login', { body: byEmail })).status, 200, JSON.stringify(body));
  }

  const changed = await api.call('PATCH', `/hr/employees/${id}`, {
    token: owner, body: { pin: '0421', password: 'front-door', canAcceptPayment: true, role: 'CASHIER' },
  });
  assert.equal(changed.status, 200);
  assert.equal(changed.body.data.role, 'CASHIER');
  assert.equal(changed.body.data.canAcceptPayment, true);
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '0420', tenantSlug: 'velmora-demo' } })).status, 401);
  await signIn('0421');
  assert.equal((await api.call('POST', '/auth/login', { body: byEmail })).status, 401);
  assert.equal((await api.call('POST', '/auth/login', { body: { ...byEmail, password: 'front-door' } })).status, 200);
  assert.equal(member(id).pin.hash.length, 32, 'kept as a hash, as the seed\'s are');
});

test('no staff list carries a PIN, a password or their hashes', async (t) => {
  const { api, tokens } = await staffServer(t);
  const created = await api.call('POST', '/hr/employees', {
    token: tokens.MANAGER, body: { fullName: 'Secret Keeper', role: 'WAITER', pin: '9731', password: 'hunter22' },
  });
  assert.equal(created.status, 201);
  const lists = [
    ['/hr/employees', (body) => body.data],
    ['/sync/staff-credentials', (body) => body.data.users],
  ];
  for (const [path, rows] of lists) {
    const res = await api.call('GET', path, { token: tokens.CASHIER });
    assert.equal(res.status, 200, path);
    const text = JSON.stringify(res.body);
    for (const secret of ['9731', 'hunter22', '"pin"', '"password"', 'hash', 'salt']) {
      assert.equal(holdsSecret(text, secret), false, `${path} carries ${secret}`);
    }
    assert.ok(rows(res.body).some((u) => u.fullName === 'Secret Keeper'), path);
  }
  const staff = (await api.call('GET', '/hr/employees', { token: tokens.WAITER })).body.data;
  assert.deepEqual(
    staff.filter((u) => u.id.startsWith('usr_demo_')).map((u) => [u.role, u.canAcceptPayment]),
    [['OWNER', true], ['MANAGER', true], ['CASHIER', true], ['WAITER', false], ['KITCHEN', false],
      ['SUPER_ADMIN', true], ['ADMIN', true], ['RECEPTION', true]],
  );
  for (const u of staff) {
    assert.deepEqual(Object.keys(u).sort(), ['canAcceptPayment', 'email', 'fullName', 'id', 'isActive', 'role']);
  }
});

test('wrong fields, unknown members and another restaurant\'s members change nothing', async (t) => {
  const { api, tokens, tenant, member } = await staffServer(t);
  const owner = tokens.OWNER;
  const valid = { fullName: 'Valid Name', role: 'WAITER', pin: '4321' };
  const cases = [
    { name: 'PIN of three digits', body: { ...valid, pin: '123' }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'PIN of five digits', body: { ...valid, pin: '12345' }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'PIN of letters', body: { ...valid, pin: '12a4' }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'PIN with a blank', body: { ...valid, pin: ' 1234' }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'PIN as a number', body: { ...valid, pin: 4321 }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'new member without a PIN', body: { ...valid, pin: '' }, status: 400, message: '"pin" must be exactly four digits' },
    { name: 'password of three characters', body: { ...valid, password: 'abc' }, status: 400, message: '"password" must be at least 4 characters' },
    { name: 'password not text', body: { ...valid, password: 1234 }, status: 400, message: '"password" must be a string' },
    { name: 'unknown role', body: { ...valid, role: 'CHEF' }, status: 400 },
    { name: 'role in other letters', body: { ...valid, role: 'waiter' }, status: 400 },
    { name: 'no role', body: { fullName: 'Valid Name', pin: '4321' }, status: 400 },
    { name: 'no name', body: { role: 'WAITER', pin: '4321' }, status: 400, message: '"fullName" is required' },
    { name: 'blank name', body: { ...valid, fullName: '  ' }, status: 400, message: '"fullName" is required' },
    { name: 'e-mail not text', body: { ...valid, email: 5 }, status: 400, message: '"email" must be a string' },
    { name: 'payment switch not a truth value', body: { ...valid, canAcceptPayment: 'yes' }, status: 400 },
  ];
  for (const c of cases) {
    const created = await api.call('POST', '/hr/employees', { token: owner, body: c.body });
    assert.equal(created.status, c.status, `create: ${c.name}`);
    if (c.message) assert.equal(created.body.message, c.message, `create: ${c.name}`);
    // The same fields on a change, where the name, role and PIN may be left out.
    if (c.name === 'no role' || c.name === 'no name' || c.name === 'new member without a PIN') continue;
    const changed = await api.call('PATCH', '/hr/employees/usr_demo_waiter', { token: owner, body: c.body });
    assert.equal(changed.status, c.status, `change: ${c.name}`);
  }
  assert.equal(tenant.users.length, 8);
  assert.equal(member('usr_demo_waiter').fullName, 'Orxan Waiter');
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '4444', tenantSlug: 'velmora-demo' } })).status, 200);

  const unknown = [
    ['PATCH', '/hr/employees/usr_nobody', { fullName: 'X' }],
    ['DELETE', '/hr/employees/usr_nobody'],
    ['PATCH', '/hr/employees/usr_other_cashier', { fullName: 'Taken Over' }],
    ['DELETE', '/hr/employees/usr_other_cashier'],
    ['DELETE', '/hr/employees/usr_other_owner'],
  ];
  for (const [method, path, body] of unknown) {
    const res = await api.call(method, path, { token: tokens.SUPER_ADMIN, body });
    assert.equal(res.status, 404, `${method} ${path}`);
    assert.equal(typeof res.body.message, 'string');
  }
  const other = api.server.store.tenants.get('tnt_other_0002');
  assert.deepEqual(other.users.map((u) => u.fullName), ['Other Boss', 'Other Till']);

  assert.equal((await api.call('GET', '/hr/employees')).status, 401);
  assert.equal((await api.call('POST', '/hr/employees', { body: valid })).status, 401);
  assert.equal((await api.call('DELETE', '/hr/employees/usr_demo_waiter')).status, 401);
});

test('an e-mail or PIN names one member of a restaurant', async (t) => {
  const { api, tokens, tenant, member, signIn } = await staffServer(t);
  const owner = tokens.OWNER;
  const conflicts = [
    { name: 'new member with a taken PIN', method: 'POST', path: '/hr/employees', body: { fullName: 'Twin', role: 'WAITER', pin: '3333' } },
    { name: 'new member with a taken e-mail', method: 'POST', path: '/hr/employees', body: { fullName: 'Twin', role: 'WAITER', pin: '4040', email: ' Manager@Velmora-Demo.TEST ' } },
    { name: 'a member given a taken PIN', method: 'PATCH', path: '/hr/employees/usr_demo_waiter', body: { pin: '5555', fullName: 'Renamed' } },
    { name: 'a member given a taken e-mail', method: 'PATCH', path: '/hr/employees/usr_demo_waiter', body: { email: 'kitchen@velmora-demo.test' } },
  ];
  for (const c of conflicts) {
    const res = await api.call(c.method, c.path, { token: owner, body: c.body });
    assert.equal(res.status, 409, c.name);
    assert.equal(res.body.error, 'Conflict', c.name);
    assert.match(res.body.message, /already has this (PIN|e-mail)/, c.name);
  }
  assert.equal(tenant.users.length, 8);
  assert.equal(member('usr_demo_waiter').fullName, 'Orxan Waiter', 'a refused change changes nothing');
  assert.equal(member('usr_demo_waiter').email, 'waiter@velmora-demo.test');
  assert.equal((await signIn('4444')).accessToken.startsWith('at_'), true);

  // A member's own PIN and e-mail are no conflict, nor is another restaurant's PIN.
  const same = await api.call('PATCH', '/hr/employees/usr_demo_waiter', {
    token: owner, body: { pin: '4444', email: 'WAITER@velmora-demo.test' },
  });
  assert.equal(same.status, 200);
  const theirs = await api.call('POST', '/hr/employees', { token: owner, body: { fullName: 'Echo', role: 'KITCHEN', pin: '9090' } });
  assert.equal(theirs.status, 201);
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '9090', tenantSlug: 'velmora-demo' } })).body.data.user.fullName, 'Echo');
  // A member without an e-mail leaves it free for the next one.
  for (const pin of ['6060', '6061']) {
    assert.equal((await api.call('POST', '/hr/employees', { token: owner, body: { fullName: 'No Mail', role: 'WAITER', pin, email: '' } })).status, 201);
  }
});

test('the last owner stays, and nobody deletes their own account', async (t) => {
  const { api, tokens, member } = await staffServer(t);
  const call = (method, id, token, body) => api.call(method, `/hr/employees/${id}`, { token, body });

  const lastOwner = [
    { by: 'SUPER_ADMIN', method: 'DELETE', status: 409 },
    { by: 'SUPER_ADMIN', method: 'PATCH', body: { role: 'ADMIN' }, status: 409 },
    { by: 'OWNER', method: 'PATCH', body: { role: 'MANAGER' }, status: 409 },
    // Above the owner's own rank: refused before anything else.
    { by: 'OWNER', method: 'PATCH', body: { role: 'SUPER_ADMIN' }, status: 403 },
    { by: 'OWNER', method: 'DELETE', status: 409 },
  ];
  for (const c of lastOwner) {
    const res = await call(c.method, 'usr_demo_owner', tokens[c.by], c.body);
    assert.equal(res.status, c.status, `${c.by} ${c.method} ${JSON.stringify(c.body)}`);
    assert.equal(typeof res.body.message, 'string');
  }
  assert.equal(member('usr_demo_owner').role, 'OWNER');
  // Still an owner: the last owner's other fields change.
  assert.equal((await call('PATCH', 'usr_demo_owner', tokens.OWNER, { role: 'OWNER', fullName: 'Aysel' })).status, 200);

  for (const role of ['SUPER_ADMIN', 'ADMIN', 'MANAGER']) {
    const id = (await api.call('GET', '/auth/me', { token: tokens[role] })).body.data.id;
    const res = await call('DELETE', id, tokens[role]);
    assert.equal(res.status, 409, role);
    assert.match(res.body.message, /own account/, role);
    assert.ok(member(id), role);
  }

  // With a second owner the first may step down, and the second then is the last.
  const second = await api.call('POST', '/hr/employees', { token: tokens.OWNER, body: { fullName: 'Co Owner', role: 'OWNER', pin: '1212' } });
  assert.equal(second.status, 201);
  assert.equal((await call('DELETE', second.body.data.id, tokens.OWNER)).status, 200);
  assert.equal((await api.call('POST', '/hr/employees', { token: tokens.OWNER, body: { fullName: 'Co Owner', role: 'OWNER', pin: '1213' } })).status, 201);
  const coOwner = (await api.call('POST', '/auth/login', { body: { pin: '1213', tenantSlug: 'velmora-demo' } })).body.data;
  assert.equal((await call('PATCH', 'usr_demo_owner', tokens.OWNER, { role: 'ADMIN' })).status, 200, 'an owner steps down');
  assert.equal((await call('DELETE', coOwner.user.id, tokens.SUPER_ADMIN)).status, 409, 'the other is now the last');
  assert.equal((await call('PATCH', coOwner.user.id, coOwner.tokens.accessToken, { role: 'ADMIN' })).status, 409);
});

test('a deleted member\'s tokens, socket and sign-ins are refused, others\' keep working', async (t) => {
  const lines = [];
  const { api, tokens, signIn } = await staffServer(t, { log: (line) => lines.push(line) });
  const created = await api.call('POST', '/hr/employees', {
    token: tokens.ADMIN, body: { fullName: 'Leaving Soon', email: 'leaving@velmora-demo.test', role: 'CASHIER', pin: '7531', password: 'bye-bye' },
  });
  assert.equal(created.status, 201);
  const { id } = created.body.data;
  const first = await signIn('7531');
  const second = await signIn('7531');
  const byEmail = { brandSlug: 'velmora-demo', email: 'leaving@velmora-demo.test', password: 'bye-bye' };
  assert.equal((await api.call('POST', '/auth/login', { body: byEmail })).status, 200);
  assert.equal((await api.call('GET', '/hr/employees', { token: first.accessToken })).status, 200);
  const socket = connectSocket(`${api.origin}/realtime`, {
    transports: ['websocket'], reconnection: false, forceNew: true, auth: { token: first.accessToken },
  });
  t.after(() => socket.disconnect());
  await new Promise((resolve) => socket.once('connect', resolve));
  const dropped = new Promise((resolve) => socket.once('disconnect', resolve));

  const deleted = await api.call('DELETE', `/hr/employees/${id}`, { token: tokens.MANAGER });
  assert.deepEqual(deleted.body, { data: { id, deleted: true } });
  const stillOpen = delay(3000, 'still connected', { ref: false });
  assert.equal(await Promise.race([dropped, stillOpen]), 'io server disconnect', 'their realtime socket is closed too');
  for (const session of [first, second]) {
    assert.equal((await api.call('GET', '/auth/me', { token: session.accessToken })).status, 401);
    assert.equal((await api.call('GET', '/hr/employees', { token: session.accessToken })).status, 401);
    assert.equal((await api.call('POST', '/auth/refresh', { body: { refreshToken: session.refreshToken } })).status, 401);
  }
  assert.equal((await api.call('POST', '/auth/login', { body: { pin: '7531', tenantSlug: 'velmora-demo' } })).status, 401);
  assert.equal((await api.call('POST', '/auth/login', { body: byEmail })).status, 401);
  // Deleted once: asked again it is unknown.
  assert.equal((await api.call('DELETE', `/hr/employees/${id}`, { token: tokens.MANAGER })).status, 404);
  assert.equal((await api.call('GET', '/auth/me', { token: tokens.MANAGER })).status, 200);
  const staff = (await api.call('GET', '/sync/staff-credentials', { token: tokens.MANAGER })).body.data.users;
  assert.equal(staff.some((u) => u.id === id), false);

  for (const secret of ['7531', 'bye-bye']) {
    assert.equal(lines.some((line) => holdsSecret(line, secret)), false, `the log shows ${secret}`);
  }
});
