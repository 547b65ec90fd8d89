'use strict';

// Sign-in and what a signed-in terminal reads of its restaurant: the brand
// check, PIN and e-mail sign-in, token renewal, sign-out, the staff list for
// offline PIN checks and the restaurant's features. A request's restaurant is
// always its token's.

const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalText, requiredObject, requiredBoolean } = require('../fields');
const { SETTINGS_WRITERS, requireRole } = require('../roles');
const { recordAudit } = require('../journal');
const { controlTenant } = require('../seed');

function userJson(user) {
  return {
    id: user.id,
    fullName: user.fullName,
    email: user.email,
    role: user.role,
    canAcceptPayment: user.canAcceptPayment,
    canFreeTable: user.canFreeTable,
    appAccess: { canFreeTable: user.canFreeTable },
  };
}

function signInAnswer(tenant, user, tokens) {
  return {
    data: {
      tenant: { id: tenant.id, name: tenant.name, slug: tenant.slug },
      user: userJson(user),
      tokens,
    },
  };
}

function routes({ store, states, now, onLogout }) {
  function journal(req, tenant, actor, action) {
    recordAudit(states, { tenantId: tenant.id, actor, req, action, entityType: 'auth', entityId: actor ? actor.id : null, at: now() });
  }

  function loginWithEmail(body, req) {
    const brandSlug = requiredText(body, 'brandSlug', { strict: true });
    const email = requiredText(body, 'email', { strict: true });
    const password = requiredText(body, 'password', { strict: true });
    const tenant = store.tenantBySlug(brandSlug);
    if (!tenant) throw new HttpError(404, 'Restaurant not found');
    const user = store.findByEmail(tenant, email, password);
    if (!user) throw new HttpError(401, 'Wrong e-mail or password');
    const answer = signInAnswer(tenant, user, store.openSession(tenant, user));
    journal(req, tenant, user, 'LOGIN');
    return [200, answer];
  }

  function loginWithPin(body, req) {
    const pin = requiredText(body, 'pin', { strict: true });
    const slug = optionalText(body, 'tenantSlug');
    let tenants = [...store.tenants.values()];
    let named = null;
    if (slug !== undefined && slug.trim() !== '') {
      named = store.tenantBySlug(slug);
      if (!named) throw new HttpError(404, 'Restaurant not found');
      tenants = [named];
    }
    const matches = store.findByPin(tenants, pin);
    if (matches.length === 0) {
      // Only a named restaurant's journal can hold the failure; what was typed is never kept.
      if (named) journal(req, named, null, 'PIN_LOGIN_FAIL');
      throw new HttpError(401, 'Wrong PIN');
    }
    if (new Set(matches.map((m) => m.tenant.id)).size > 1) {
      throw new HttpError(400, 'This PIN is used in several restaurants: send "tenantSlug"');
    }
    const { tenant, user } = matches[0];
    const answer = signInAnswer(tenant, user, store.openSession(tenant, user));
    journal(req, tenant, user, 'LOGIN');
    return [200, answer];
  }

  return {
    'GET /health/live': { handler: () => [200, { status: 'ok' }] },

    'GET /public/brands/check': {
      handler: ({ url }) => {
        const slug = url.searchParams.get('slug');
        if (slug === null || slug.trim() === '') throw new HttpError(400, '"slug" is required');
        const tenant = store.tenantBySlug(slug);
        if (!tenant) throw new HttpError(404, 'Restaurant not found');
        return [200, { data: { slug: tenant.slug, name: tenant.name, displayName: tenant.name } }];
      },
    },

    'POST /auth/login': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const hasPin = body.pin !== undefined && body.pin !== null;
        const hasEmail = body.email !== undefined && body.email !== null;
        if (hasPin && hasEmail) throw new HttpError(400, 'Send either "pin" or "email" and "password", not both');
        if (hasPin) return loginWithPin(body, req);
        if (hasEmail) return loginWithEmail(body, req);
        throw new HttpError(400, 'Send "pin", or "brandSlug", "email" and "password"');
      },
    },

    'POST /auth/refresh': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const tokens = store.refresh(requiredText(body, 'refreshToken', { strict: true }));
        if (!tokens) throw new HttpError(401, 'Refresh token is invalid or expired');
        return [200, { data: tokens }];
      },
    },

    'GET /auth/me': {
      auth: true,
      handler: ({ auth }) => [
        200,
        { data: { ...userJson(auth.user), tenantId: auth.tenant.id, tenantName: auth.tenant.name } },
      ],
    },

    'POST /auth/logout': {
      auth: true,
      handler: ({ req, auth }) => {
        store.closeSession(auth.session.id);
        journal(req, auth.tenant, auth.user, 'LOGOUT');
        onLogout(auth.session.id);
        return [200, { data: { loggedOut: true } }];
      },
    },

    'GET /sync/staff-credentials': {
      auth: true,
      handler: ({ auth }) => [
        200,
        {
          data: {
            users: auth.tenant.users.map((u) => ({
              id: u.id,
              email: u.email,
              fullName: u.fullName,
              role: u.role,
              canAcceptPayment: u.canAcceptPayment,
              canFreeTable: u.canFreeTable,
            })),
          },
        },
      ],
    },

    'GET /tenants/me/features': {
      auth: true,
      handler: ({ auth }) => [200, { data: structuredClone(auth.tenant.features) }],
    },

    // Only the auto-accept switches change here, both at once, and only by
    // the restaurant's owners and administrators.
    'PATCH /tenants/me/features': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const body = await readJsonObject(req);
        requiredObject(body, 'autoAccept');
        const qrMenu = requiredBoolean(body, 'autoAccept.qrMenu');
        const waiter = requiredBoolean(body, 'autoAccept.waiter');
        auth.tenant.features.autoAccept = { qrMenu, waiter };
        return [200, { data: structuredClone(auth.tenant.features) }];
      },
    },
  };
}

// POST /control/auth/revoke {"tenantId"?, "userId"?}: the server stops
// accepting the restaurant's tokens (or one member's), as when an operator
// revokes them; the realtime sockets of those sessions close too.
function controlRoutes({ store, onLogout }) {
  return {
    'POST /control/auth/revoke': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const tenantId = controlTenant(body.tenantId);
        if (!store.tenants.has(tenantId)) throw new HttpError(404, 'Restaurant not found');
        const userId = optionalText(body, 'userId') ?? null;
        const ended = store.revokeSessions(tenantId, userId);
        ended.forEach((id) => onLogout(id));
        return [200, { data: { revokedSessions: ended.length } }];
      },
    },
  };
}

module.exports = { name: 'auth', routes, controlRoutes };
