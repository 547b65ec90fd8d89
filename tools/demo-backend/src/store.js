'use strict';

// In-memory restaurants, staff and sign-in sessions, the alerts the terminals
// sent, and each restaurant's state (tenants.js).
//
// Tokens are opaque random strings; the store keeps only their SHA-256 digests.
// Every access token names a session, and the session names the tenant and the
// user: a request's tenant always comes from here, never from what it sends.

const crypto = require('node:crypto');
const { TenantStates } = require('./tenants');

// scrypt's cost (N), low on purpose: this is a development fixture and PIN
// sign-in tries every staff member of a restaurant. A hash keeps the cost it
// was made with.
const DEFAULT_SECRET_COST = 4096;

function hashSecret(secret, cost) {
  const salt = crypto.randomBytes(16);
  return { salt, cost, hash: crypto.scryptSync(secret, salt, 32, { N: cost, r: 8, p: 1 }) };
}

function secretMatches(secret, stored) {
  if (!stored) return false;
  const candidate = crypto.scryptSync(secret, stored.salt, 32, { N: stored.cost, r: 8, p: 1 });
  return crypto.timingSafeEqual(candidate, stored.hash);
}

function digest(token) {
  return crypto.createHash('sha256').update(token).digest('hex');
}

function newToken(prefix) {
  return prefix + crypto.randomBytes(32).toString('base64url');
}

function normalEmail(email) {
  return (email || '').trim().toLowerCase();
}

// A staff member as the store keeps it: the PIN and password only as salted hashes.
function newUser(u, secretCost) {
  return {
    id: u.id,
    email: normalEmail(u.email),
    fullName: u.fullName,
    role: u.role,
    canAcceptPayment: u.canAcceptPayment !== false,
    canFreeTable: u.canFreeTable === true,
    password: u.password ? hashSecret(u.password, secretCost) : null,
    pin: u.pin ? hashSecret(u.pin, secretCost) : null,
  };
}

class Store {
  // `secretCost`: scrypt's cost for the PINs and passwords (tests give a low
  // one: what they check does not depend on it, and at the full cost hashing
  // was most of their time).
  constructor(seed, { accessTtlMs, refreshTtlMs, now, secretCost = DEFAULT_SECRET_COST }) {
    this.secretCost = secretCost;
    // Compared against when an e-mail is unknown, so both refusals cost the same.
    this.unknownUserSecret = hashSecret('unknown-user', secretCost);
    this.accessTtlMs = accessTtlMs;
    this.refreshTtlMs = refreshTtlMs;
    this.now = now;
    this.tenants = new Map();
    this.sessions = new Map();
    this.accessTokens = new Map(); // digest -> { sessionId, expiresAt }
    this.refreshTokens = new Map(); // digest -> { sessionId, expiresAt }
    this.alerts = []; // of every restaurant, oldest first
    this.alertCount = 0;
    this.printEventCount = 0; // numbers the print events of every restaurant
    this.states = new TenantStates();
    // Every sign-in with its "loginAt" and, once it ended, "logoutAt" (ISO
    // instants), oldest first: the staff report's presence.
    this.staffSessions = [];

    for (const t of seed.tenants) {
      const tenant = {
        id: t.id,
        slug: t.slug.trim().toLowerCase(),
        name: t.name,
        features: structuredClone(t.features || {}),
        users: t.users.map((u) => newUser(u, secretCost)),
      };
      this.tenants.set(tenant.id, tenant);
      const state = this.states.of(tenant.id);
      for (const c of t.customers || []) {
        state.orders.customers.set(c.id, { id: c.id, fullName: c.fullName, phone: c.phone ?? null, email: c.email ?? null, addresses: [] });
        state.loyalty.balances.set(c.id, Math.round((c.loyaltyPoints ?? 0) * 100));
      }
    }
  }

  // The print events of each restaurant that has any: tenant id -> records,
  // oldest first (what tests look at).
  get printEvents() {
    const byTenant = new Map();
    for (const state of this.states.all()) {
      if (state.printEvents.length > 0) byTenant.set(state.tenantId, state.printEvents);
    }
    return byTenant;
  }

  tenantBySlug(slug) {
    const wanted = String(slug).trim().toLowerCase();
    for (const t of this.tenants.values()) if (t.slug === wanted) return t;
    return null;
  }

  findByEmail(tenant, email, password) {
    const wanted = email.trim().toLowerCase();
    const user = tenant.users.find((u) => u.email === wanted);
    const stored = user && user.password ? user.password : this.unknownUserSecret;
    return secretMatches(password, stored) && stored !== this.unknownUserSecret ? user : null;
  }

  // Staff of the given tenants whose PIN matches, in seed order.
  findByPin(tenants, pin) {
    const found = [];
    for (const tenant of tenants) {
      for (const user of tenant.users) {
        if (secretMatches(pin, user.pin)) found.push({ tenant, user });
      }
    }
    return found;
  }

  // Whether another member of the restaurant than `except` has this e-mail
  // (compared as sign-in compares it) or this PIN.
  emailTaken(tenant, email, except = null) {
    const wanted = normalEmail(email);
    return wanted !== '' && tenant.users.some((u) => u !== except && u.email === wanted);
  }

  pinTaken(tenant, pin, except = null) {
    return tenant.users.some((u) => u !== except && secretMatches(pin, u.pin));
  }

  // `fields`: { fullName, email?, role, pin?, password?, canAcceptPayment? }.
  addUser(tenant, fields) {
    const user = newUser({ ...fields, id: `usr_${crypto.randomUUID()}` }, this.secretCost);
    tenant.users.push(user);
    return user;
  }

  // Changes only what `changes` gives (undefined keeps a field).
  updateUser(user, { fullName, email, role, pin, password, canAcceptPayment }) {
    if (fullName !== undefined) user.fullName = fullName;
    if (email !== undefined) user.email = normalEmail(email);
    if (role !== undefined) user.role = role;
    if (canAcceptPayment !== undefined) user.canAcceptPayment = canAcceptPayment;
    if (pin !== undefined) user.pin = hashSecret(pin, this.secretCost);
    if (password !== undefined) user.password = hashSecret(password, this.secretCost);
  }

  // Removes the member and ends every session of theirs, so none of their
  // tokens works afterwards. Gives the ended sessions' ids.
  removeUser(tenant, user) {
    tenant.users.splice(tenant.users.indexOf(user), 1);
    const ended = [];
    for (const session of this.sessions.values()) {
      if (session.tenantId === tenant.id && session.userId === user.id) ended.push(session.id);
    }
    ended.forEach((id) => this.closeSession(id));
    return ended;
  }

  openSession(tenant, user) {
    const session = { id: crypto.randomUUID(), tenantId: tenant.id, userId: user.id, digests: new Set() };
    this.sessions.set(session.id, session);
    this.staffSessions.push({ id: `ses_${crypto.randomUUID()}`, sessionId: session.id, tenantId: tenant.id, userId: user.id, loginAt: new Date(this.now()).toISOString(), logoutAt: null });
    return this.issueTokens(session);
  }

  issueTokens(session) {
    const accessToken = newToken('at_');
    const refreshToken = newToken('rt_');
    const now = this.now();
    const a = digest(accessToken);
    const r = digest(refreshToken);
    this.accessTokens.set(a, { sessionId: session.id, expiresAt: now + this.accessTtlMs });
    this.refreshTokens.set(r, { sessionId: session.id, expiresAt: now + this.refreshTtlMs });
    session.digests.add(a);
    session.digests.add(r);
    return { accessToken, refreshToken };
  }

  // Resolves a bearer token to { session, tenant, user }, or null when it is
  // unknown, expired or its session has ended.
  authenticate(accessToken) {
    if (typeof accessToken !== 'string' || accessToken === '') return null;
    const key = digest(accessToken);
    const entry = this.accessTokens.get(key);
    if (!entry) return null;
    if (entry.expiresAt <= this.now()) {
      this.accessTokens.delete(key);
      return null;
    }
    return this.resolveSession(entry.sessionId);
  }

  resolveSession(sessionId) {
    const session = this.sessions.get(sessionId);
    const tenant = session && this.tenants.get(session.tenantId);
    const user = tenant && tenant.users.find((u) => u.id === session.userId);
    return user ? { session, tenant, user } : null;
  }

  // Rotation: a refresh token works once; the new pair replaces it.
  refresh(refreshToken) {
    const key = digest(refreshToken);
    const entry = this.refreshTokens.get(key);
    if (!entry) return null;
    this.refreshTokens.delete(key);
    const context = entry.expiresAt > this.now() ? this.resolveSession(entry.sessionId) : null;
    if (!context) return null;
    context.session.digests.delete(key);
    return this.issueTokens(context.session);
  }

  // Ends every session of the restaurant, or only those of one member: none
  // of their access or refresh tokens works afterwards. Gives the ended
  // sessions' ids.
  revokeSessions(tenantId, userId = null) {
    const ended = [];
    for (const session of this.sessions.values()) {
      if (session.tenantId === tenantId && (userId === null || session.userId === userId)) ended.push(session.id);
    }
    ended.forEach((id) => this.closeSession(id));
    return ended;
  }

  closeSession(sessionId) {
    const session = this.sessions.get(sessionId);
    if (!session) return;
    for (const d of session.digests) {
      this.accessTokens.delete(d);
      this.refreshTokens.delete(d);
    }
    this.sessions.delete(sessionId);
    const presence = this.staffSessions.find((entry) => entry.sessionId === sessionId);
    if (presence && presence.logoutAt === null) presence.logoutAt = new Date(this.now()).toISOString();
  }
}

module.exports = { Store };
