'use strict';

const { createDemoServer } = require('../src/server');
const { demoSeed } = require('../src/seed');

// A second restaurant, to show that one tenant's token never reaches another's data.
function twoTenantSeed() {
  const seed = demoSeed({});
  seed.tenants.push({
    id: 'tnt_other_0002',
    slug: 'other-place',
    name: 'Other Place',
    features: { loyalty: { enabled: false }, delivery: { enabled: false }, takeaway: { enabled: false } },
    users: [
      { id: 'usr_other_owner', email: 'boss@other.test', password: 'other-pass', fullName: 'Other Boss', role: 'OWNER', pin: '9090' },
      { id: 'usr_other_cashier', email: 'till@other.test', fullName: 'Other Till', role: 'CASHIER', pin: '3333' },
    ],
  });
  return seed;
}

// scrypt's lowest cost for the PINs and passwords: no test here depends on the
// cost, and at the full one hashing was most of their time (PIN sign-in tries
// every staff member).
const TEST_SECRET_COST = 2;

async function startServer(options = {}) {
  const server = createDemoServer({ secretCost: TEST_SECRET_COST, ...options });
  const { baseUrl, port } = await server.listen(0);

  async function call(method, path, { body, token, headers = {}, raw } = {}) {
    const init = { method, headers: { ...headers } };
    if (token) init.headers.Authorization = `Bearer ${token}`;
    if (raw !== undefined) init.body = raw;
    else if (body !== undefined) init.body = JSON.stringify(body);
    if (init.body !== undefined) init.headers['Content-Type'] = 'application/json';
    const res = await fetch(baseUrl + path, init);
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : undefined };
  }

  return { server, baseUrl, origin: `http://127.0.0.1:${port}`, call, close: () => server.close() };
}

const OWNER = { brandSlug: 'velmora-demo', email: 'owner@velmora-demo.test', password: 'demo1234' };

// Whether a text holds a secret. A PIN is four digits, which a random id holds
// now and then ("4844448d"): only a PIN standing on its own is one.
function holdsSecret(text, secret) {
  if (!/^\d+$/.test(secret)) return text.includes(secret);
  return new RegExp(`(?<![\\w-])${secret}(?![\\w-])`).test(text);
}

module.exports = { startServer, twoTenantSeed, OWNER, holdsSecret };
