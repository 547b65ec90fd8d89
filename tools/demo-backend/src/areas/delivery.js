'use strict';

// The delivery platforms (Wolt, Bolt Food, Yandex Eda): each one's settings,
// the connection test, the restaurant's public menu link, and the platforms'
// own calls. The demo stands in for the platforms: a test passes for a stored
// key starting "test_" with a venue id, and every step a platform would be
// told of is written to the journal (GET /control/delivery/journal).
//
// The settings, the test and the menu link are the owners' (owner, admin,
// super admin); secrets are answered masked (secrets.js). A settings change
// is checked whole before anything is stored.
//
// The webhook is the platform's call, without a sign-in: the brand by its
// slug, the platform switched on (else 409), the body signed with the stored
// webhook secret as hex HMAC-SHA256 in "X-Velmora-Signature" when one is
// stored (else 401), lines of the menu's products only (else 400). In dry run
// the order is only journalled; live, it becomes an order with the platform's
// source word and "platformOrderId", announced "order.created", "PREPARING"
// at once with auto-accept; the same platform id again changes nothing.

const crypto = require('node:crypto');
const { HttpError, readBody, readJsonObject } = require('../http');
const { optionalBoolean, optionalText, requiredText, wholeNumber, refuse } = require('../fields');
const { requireRole, SETTINGS_WRITERS } = require('../roles');
const { optionalSecret, maskedSecret } = require('../secrets');
const { controlTenant } = require('../seed');

const PLATFORMS = {
  wolt: { source: 'WOLT', displayName: 'Wolt' },
  bolt: { source: 'BOLT_FOOD', displayName: 'Bolt Food' },
  yandex: { source: 'YANDEX_FOOD', displayName: 'Yandex Eda' },
};
const SLUG_OF_SOURCE = Object.fromEntries(Object.entries(PLATFORMS).map(([slug, p]) => [p.source, slug]));
const MAX_VENUE_ID_LENGTH = 100;
const MAX_PREP_MINUTES = 240;
const MAX_LINES = 100;

function platformOf(slug) {
  if (!Object.hasOwn(PLATFORMS, slug)) throw new HttpError(404, 'Unknown delivery platform');
  return PLATFORMS[slug];
}

function defaults() {
  return {
    enabled: false,
    apiKey: null,
    venueId: null,
    webhookSecret: null,
    dryRun: true,
    autoAccept: false,
    prepTimeMin: 20,
    lastTestAt: null,
    lastTestOk: null,
  };
}

function deliveryOf(states, tenantId) {
  return states.of(tenantId).delivery;
}

function settingsOf(states, tenantId, slug) {
  const platforms = deliveryOf(states, tenantId).platforms;
  if (!platforms.has(slug)) platforms.set(slug, defaults());
  return platforms.get(slug);
}

function settingsView(settings) {
  return { ...settings, apiKey: maskedSecret(settings.apiKey), webhookSecret: maskedSecret(settings.webhookSecret) };
}

function journal(states, tenantId, slug, platformOrderId, step, at) {
  deliveryOf(states, tenantId).journal.push({ platform: slug, platformOrderId, step, at: new Date(at).toISOString() });
}

// The settings change a body asks for; throws 400 before anything is stored.
function changeOf(body) {
  const change = {};
  const enabled = optionalBoolean(body, 'enabled');
  if (enabled !== undefined) change.enabled = enabled;
  const apiKey = optionalSecret(body, 'apiKey');
  if (apiKey !== undefined) change.apiKey = apiKey;
  if (body.venueId !== undefined) {
    const venueId = optionalText(body, 'venueId', { expected: 'a string or null' }) ?? null;
    if (venueId !== null && [...venueId].length > MAX_VENUE_ID_LENGTH) refuse('venueId', `must be at most ${MAX_VENUE_ID_LENGTH} characters`);
    change.venueId = venueId;
  }
  const webhookSecret = optionalSecret(body, 'webhookSecret');
  if (webhookSecret !== undefined) change.webhookSecret = webhookSecret;
  const dryRun = optionalBoolean(body, 'dryRun');
  if (dryRun !== undefined) change.dryRun = dryRun;
  const autoAccept = optionalBoolean(body, 'autoAccept');
  if (autoAccept !== undefined) change.autoAccept = autoAccept;
  if (body.prepTimeMin !== undefined) change.prepTimeMin = wholeNumber(body, 'prepTimeMin', { min: 1, max: MAX_PREP_MINUTES });
  return change;
}

function signatureMatches(secret, raw, given) {
  if (typeof given !== 'string') return false;
  const expected = crypto.createHmac('sha256', secret).update(raw, 'utf8').digest();
  let received;
  try {
    received = Buffer.from(given.trim(), 'hex');
  } catch {
    return false;
  }
  return received.length === expected.length && crypto.timingSafeEqual(received, expected);
}

// The lines of a platform's order: the menu's products only.
function platformLines(body, catalog) {
  const items = body.items;
  if (!Array.isArray(items) || items.length === 0 || items.length > MAX_LINES) refuse('items', `must be a list of 1 to ${MAX_LINES} lines`);
  return items.map((item, i) => {
    if (item === null || typeof item !== 'object') refuse(`items.${i}`, 'must be an object');
    const productId = requiredText(item, 'productId');
    if (!catalog.product(productId)) refuse(`items.${i}.productId`, 'is no product of the menu');
    const quantity = item.quantity;
    if (!Number.isInteger(quantity) || quantity < 1 || quantity > 99) refuse(`items.${i}.quantity`, 'must be a whole number from 1 to 99');
    return { clientItemId: `${productId}-${i + 1}`, productId, quantity };
  });
}

// The kitchen's print job of an order entering "PREPARING": all its lines.
function queueKitchenJob(states, tenantId, order) {
  const queue = states.of(tenantId).printJobs;
  queue.push({
    id: `pj_dlv_${crypto.randomUUID()}`,
    kind: 'ITEMS_ADDED',
    orderId: order.id,
    orderNumber: order.orderNumber,
    payload: {
      addedItems: order.items.map((line) => ({
        productId: line.productId,
        productName: line.productName,
        quantity: line.quantity,
        itemId: line.id ?? line.clientItemId,
      })),
    },
    status: 'pending',
    claimedBy: null,
    note: null,
  });
}

function routes({ store, states, orderBook, emitToTenant, links, now }) {
  const menuTokens = new Map(); // token -> tenant id

  function menuLinkOf(tenantId) {
    const delivery = deliveryOf(states, tenantId);
    if (!delivery.menuToken) {
      delivery.menuToken = crypto.randomBytes(16).toString('hex');
      menuTokens.set(delivery.menuToken, tenantId);
    }
    return { url: `${links.base}/public/menu/${delivery.menuToken}` };
  }

  function ownersRoute(handler) {
    return {
      auth: true,
      handler: (args) => {
        requireRole(args.auth, SETTINGS_WRITERS);
        return handler(args);
      },
    };
  }

  return {
    'GET /integrations/delivery/menu-link': ownersRoute(({ auth }) => [200, { data: menuLinkOf(auth.tenant.id) }]),

    'POST /integrations/delivery/menu-link/rotate': ownersRoute(({ auth }) => {
      const delivery = deliveryOf(states, auth.tenant.id);
      if (delivery.menuToken) menuTokens.delete(delivery.menuToken);
      delivery.menuToken = null;
      return [200, { data: menuLinkOf(auth.tenant.id) }];
    }),

    'GET /integrations/delivery/:slug': ownersRoute(({ auth, params }) => {
      platformOf(params.slug);
      return [200, { data: settingsView(settingsOf(states, auth.tenant.id, params.slug)) }];
    }),

    'PATCH /integrations/delivery/:slug': ownersRoute(async ({ req, auth, params }) => {
      platformOf(params.slug);
      const change = changeOf(await readJsonObject(req));
      const settings = settingsOf(states, auth.tenant.id, params.slug);
      Object.assign(settings, change);
      return [200, { data: settingsView(settings) }];
    }),

    'POST /integrations/delivery/:slug/test': ownersRoute(({ auth, params }) => {
      const platform = platformOf(params.slug);
      const settings = settingsOf(states, auth.tenant.id, params.slug);
      let message;
      if (!settings.apiKey) message = `${platform.displayName}: API açarı yoxdur`;
      else if (!settings.venueId) message = `${platform.displayName}: Venue ID yoxdur`;
      else if (!settings.apiKey.startsWith('test_')) message = `${platform.displayName}: API açarı qəbul olunmadı`;
      const ok = message === undefined;
      settings.lastTestAt = new Date(now()).toISOString();
      settings.lastTestOk = ok;
      return [200, { data: { ok, message: ok ? `${platform.displayName}: bağlantı uğurlu` : message } }];
    }),

    'GET /public/menu/:token': {
      handler: ({ params }) => {
        const tenantId = menuTokens.get(params.token);
        if (!tenantId) throw new HttpError(404, 'Menu not found');
        const tenant = [...store.tenants.values()].find((t) => t.id === tenantId);
        const products = [...orderBook.catalog.products.values()].map((p) => ({ id: p.id, name: p.name, price: p.price }));
        return [200, { data: { restaurant: tenant ? tenant.name : null, products } }];
      },
    },

    'POST /integrations/delivery/:slug/webhook/:brandSlug': {
      handler: async ({ req, params }) => {
        const platform = platformOf(params.slug);
        const tenant = store.tenantBySlug(params.brandSlug);
        if (!tenant) throw new HttpError(404, 'Unknown brand');
        const raw = await readBody(req);
        const settings = settingsOf(states, tenant.id, params.slug);
        if (!settings.enabled) throw new HttpError(409, 'This platform is switched off');
        if (settings.webhookSecret && !signatureMatches(settings.webhookSecret, raw, req.headers['x-velmora-signature'])) {
          throw new HttpError(401, 'Signature does not match');
        }
        let body;
        try {
          body = JSON.parse(raw);
        } catch {
          throw new HttpError(400, 'Request body is not valid JSON');
        }
        if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, 'Request body must be a JSON object');
        const platformOrderId = requiredText(body, 'id');
        const lines = platformLines(body, orderBook.catalog);
        if (settings.dryRun) {
          journal(states, tenant.id, params.slug, platformOrderId, 'received (dry run)', now());
          return [200, { data: { dryRun: true, platformOrderId } }];
        }
        for (const known of orderBook.book(tenant.id).orders.values()) {
          if (known.source === platform.source && known.platformOrderId === platformOrderId) {
            return [200, { data: structuredClone(known) }];
          }
        }
        const status = settings.autoAccept ? 'PREPARING' : 'OPEN';
        const order = orderBook.createElsewhere(tenant.id, {
          orderType: 'DELIVERY',
          status,
          source: platform.source,
          platformOrderId,
          items: lines,
          notes: optionalText(body, 'notes') ?? null,
        });
        journal(states, tenant.id, params.slug, platformOrderId, 'received', now());
        if (settings.autoAccept) {
          queueKitchenJob(states, tenant.id, order);
          journal(states, tenant.id, params.slug, platformOrderId, 'accepted', now());
        } else {
          order.pendingAccept = true;
        }
        emitToTenant(tenant.id, 'order.created', {
          orderId: order.id,
          orderNumber: order.orderNumber,
          totalAmount: order.totalAmount,
          items: order.items.map((line) => ({ productName: line.productName, quantity: line.quantity })),
          tableId: null,
          status: order.status,
          source: platform.source,
          platformOrderId,
        });
        return [200, { data: structuredClone(order) }];
      },
    },
  };
}

// GET /control/delivery/journal: what the platforms were told, oldest first.
function controlRoutes({ states }) {
  return {
    'GET /control/delivery/journal': {
      handler: ({ url }) => [200, { data: structuredClone(deliveryOf(states, controlTenant(url.searchParams.get('tenantId'))).journal) }],
    },
  };
}

module.exports = { name: 'delivery', routes, controlRoutes, PLATFORMS, SLUG_OF_SOURCE, journal, queueKitchenJob };
