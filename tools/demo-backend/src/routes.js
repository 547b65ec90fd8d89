'use strict';

// The REST routes under /api/v1. Each handler gets { req, url, auth } and
// returns [status, body]; `auth` is set only for routes that need a session
// and always comes from the bearer token.

const { HttpError, readJsonObject } = require('./http');

// Older alerts are dropped past this many; nothing reads them but tests and the log.
const MAX_ALERTS = 1000;
const ALERT_TYPES = new Set(['sync_error', 'order_error', 'payment_error', 'blocked']);
// Print events kept per restaurant; older ones are dropped past this many.
const MAX_PRINT_EVENTS = 1000;
const PRINT_EVENT_REQUIRED = ['deviceId', 'deviceName', 'station', 'printerTarget', 'trigger', 'docType'];
const PRINT_EVENT_OPTIONAL = ['orderId', 'orderNumber'];

function optionalText(body, key) {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== 'string') throw new HttpError(400, `"${key}" must be a string`);
  return value;
}

function requiredText(body, key) {
  const value = optionalText(body, key);
  if (value === undefined || value.trim() === '') throw new HttpError(400, `"${key}" is required`);
  return value;
}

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

function buildRoutes({ store, onLogout, log }) {
  function loginWithEmail(body) {
    const brandSlug = requiredText(body, 'brandSlug');
    const email = requiredText(body, 'email');
    const password = requiredText(body, 'password');
    const tenant = store.tenantBySlug(brandSlug);
    if (!tenant) throw new HttpError(404, 'Restaurant not found');
    const user = store.findByEmail(tenant, email, password);
    if (!user) throw new HttpError(401, 'Wrong e-mail or password');
    return [200, signInAnswer(tenant, user, store.openSession(tenant, user))];
  }

  function loginWithPin(body) {
    const pin = requiredText(body, 'pin');
    const slug = optionalText(body, 'tenantSlug');
    let tenants = [...store.tenants.values()];
    if (slug !== undefined && slug.trim() !== '') {
      const tenant = store.tenantBySlug(slug);
      if (!tenant) throw new HttpError(404, 'Restaurant not found');
      tenants = [tenant];
    }
    const matches = store.findByPin(tenants, pin);
    if (matches.length === 0) throw new HttpError(401, 'Wrong PIN');
    if (new Set(matches.map((m) => m.tenant.id)).size > 1) {
      throw new HttpError(400, 'This PIN is used in several restaurants: send "tenantSlug"');
    }
    const { tenant, user } = matches[0];
    return [200, signInAnswer(tenant, user, store.openSession(tenant, user))];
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
        if (hasPin) return loginWithPin(body);
        if (hasEmail) return loginWithEmail(body);
        throw new HttpError(400, 'Send "pin", or "brandSlug", "email" and "password"');
      },
    },

    'POST /auth/refresh': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const tokens = store.refresh(requiredText(body, 'refreshToken'));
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
      handler: ({ auth }) => {
        store.closeSession(auth.session.id);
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

    // Only the auto-accept switches change here, both at once.
    'PATCH /tenants/me/features': {
      auth: true,
      handler: async ({ req, auth }) => {
        const { autoAccept } = await readJsonObject(req);
        if (autoAccept === null || typeof autoAccept !== 'object' || Array.isArray(autoAccept)) {
          throw new HttpError(400, '"autoAccept" must be an object');
        }
        for (const key of ['qrMenu', 'waiter']) {
          if (typeof autoAccept[key] !== 'boolean') throw new HttpError(400, `"autoAccept.${key}" must be true or false`);
        }
        auth.tenant.features.autoAccept = { qrMenu: autoAccept.qrMenu, waiter: autoAccept.waiter };
        return [200, { data: structuredClone(auth.tenant.features) }];
      },
    },

    'POST /print-events': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const known = new Set([...PRINT_EVENT_REQUIRED, ...PRINT_EVENT_OPTIONAL]);
        const unknown = Object.keys(body).filter((key) => !known.has(key));
        if (unknown.length > 0) throw new HttpError(400, `Unknown key "${unknown[0]}"`);
        const event = {};
        for (const key of PRINT_EVENT_REQUIRED) event[key] = requiredText(body, key);
        for (const key of PRINT_EVENT_OPTIONAL) {
          const value = optionalText(body, key);
          if (value !== undefined) event[key] = value;
        }
        const stored = { id: ++store.printEventCount, ...event, createdAt: new Date().toISOString() };
        const list = store.printEvents.get(auth.tenant.id) ?? [];
        list.push(stored);
        if (list.length > MAX_PRINT_EVENTS) list.shift();
        store.printEvents.set(auth.tenant.id, list);
        return [201, { data: { id: stored.id, createdAt: stored.createdAt } }];
      },
    },

    'POST /alerts/pos-event': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const type = requiredText(body, 'type');
        if (!ALERT_TYPES.has(type)) throw new HttpError(400, `Unknown alert type "${type}"`);
        const alert = {
          id: ++store.alertCount,
          tenantId: auth.tenant.id,
          userId: auth.user.id,
          type,
          message: optionalText(body, 'message') ?? '',
          device: optionalText(body, 'device') ?? '',
          user: optionalText(body, 'user') ?? '',
          details: optionalText(body, 'details') ?? '',
          receivedAt: new Date().toISOString(),
        };
        store.alerts.push(alert);
        if (store.alerts.length > MAX_ALERTS) store.alerts.shift();
        log(`alert ${alert.type} from ${alert.device || 'unknown device'}: ${alert.message}`);
        return [201, { data: { id: alert.id, type: alert.type, receivedAt: alert.receivedAt } }];
      },
    },
  };
}

module.exports = { buildRoutes };
