'use strict';

// The loyalty settlement a terminal makes after a paid cart: the points the
// customer spent on it and the points the order earns. The restaurant is
// always the token's; the order (by the server's id or the terminal's own)
// must be known there and name the customer. Both are kept once per order, so
// a terminal that sends a settlement again (its answer was lost) is answered
// with the first result and nothing is spent or awarded twice (a call
// repeated under the same "Idempotency-Key" is answered by idempotency.js).
//
// Balances are kept in hundredths of a point (loyaltyrules.js); an order earns
// at the programme's earning rate, whatever points are worth when spent. GET
// "/loyalty/config" shows the programme's settings to the managers; the
// control route "/control/loyalty/config" changes them, and the features the
// selling screen reads ("/tenants/me/features") are the same record.

const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText } = require('../fields');
const { MANAGERS, requireRole } = require('../roles');
const { controlTenant } = require('../seed');
const { loyaltySettings, hundredthsEarned } = require('../loyaltyrules');

function loyaltyOf(tenant) {
  const settings = loyaltySettings(tenant);
  if (!settings.enabled) throw new HttpError(409, 'Loyalty is off for this restaurant');
  return { perManat: settings.earned };
}

const TIER_NAMES = ['bronze', 'silver', 'gold', 'platinum'];

// The settings a control call gives, each checked; what it leaves out stays.
function changedSettings(body, current) {
  const next = structuredClone(current);
  for (const key of ['enabled', 'autoAward', 'allowRedeem']) {
    if (body[key] === undefined) continue;
    if (typeof body[key] !== 'boolean') refuse(key, 'must be true or false');
    next[key] = body[key];
  }
  // "earned": points an order earns per manat; "pointsPerManat": points worth a manat when spent.
  for (const [key, stored] of [['earned', 'pointsPerManatEarned'], ['pointsPerManat', 'pointsPerManat']]) {
    if (body[key] === undefined) continue;
    if (typeof body[key] !== 'number' || !Number.isFinite(body[key]) || body[key] <= 0) refuse(key, 'must be a number above 0');
    next[stored] = body[key];
  }
  if (body.tiers !== undefined) {
    if (body.tiers === null || typeof body.tiers !== 'object' || Array.isArray(body.tiers)) refuse('tiers', 'must be an object');
    const tiers = { ...(next.tiers || {}) };
    for (const name of TIER_NAMES) {
      const value = body.tiers[name];
      if (value === undefined) continue;
      if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) refuse(`tiers.${name}`, 'must be a number from 0');
      tiers[name] = value;
    }
    next.tiers = tiers;
  }
  return next;
}

function orderOf(orderBook, tenantId, id) {
  if (typeof id !== 'string' || id === '') refuse('orderId', 'must be a non-empty string');
  const order = orderBook.order(tenantId, id);
  if (!order) throw new HttpError(404, 'Order not found');
  return order;
}

// Each restaurant's points and settlements are its TenantState's `loyalty`:
// balances by customer id, the answers given by order server id.
function routes({ orderBook, states }) {
  return {
    'GET /loyalty/config': {
      auth: true,
      handler: ({ auth }) => {
        requireRole(auth, MANAGERS);
        const { enabled, autoAward, allowRedeem, earned, tiers } = loyaltySettings(auth.tenant);
        return [200, { data: { enabled, autoAward, allowRedeem, earned, tiers } }];
      },
    },

    'POST /loyalty/redeem': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const tenantId = auth.tenant.id;
        const loyalty = states.of(tenantId).loyalty;
        loyaltyOf(auth.tenant);
        const customerId = requiredText(body, 'customerId', { blankAllowed: true, expected: 'a non-empty string' });
        const { points } = body;
        if (typeof points !== 'number' || !Number.isFinite(points) || points <= 0) refuse('points', 'must be a number above 0');
        const order = orderOf(orderBook, tenantId, body.orderId);
        if (order.customerId !== customerId) throw new HttpError(409, 'The order is not the customer\'s');
        if (loyalty.redeemed.has(order.id)) return [200, { data: structuredClone(loyalty.redeemed.get(order.id)) }];
        const balance = loyalty.balances.get(customerId) ?? 0;
        const spent = Math.round(points * 100);
        if (spent > balance) throw new HttpError(409, 'Not enough points');
        loyalty.balances.set(customerId, balance - spent);
        const answer = { customerId, orderId: order.id, pointsRedeemed: points, newBalance: (balance - spent) / 100 };
        loyalty.redeemed.set(order.id, answer);
        return [200, { data: structuredClone(answer) }];
      },
    },

    'POST /loyalty/award-for-order/:orderId': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        req.resume(); // no body is read
        const tenantId = auth.tenant.id;
        const loyalty = states.of(tenantId).loyalty;
        const order = orderOf(orderBook, tenantId, params.orderId);
        const { perManat } = loyaltyOf(auth.tenant);
        if (loyalty.awarded.has(order.id)) return [200, { data: structuredClone(loyalty.awarded.get(order.id)) }];
        if (order.status !== 'PAID') throw new HttpError(409, 'The order is not paid');
        if (typeof order.customerId !== 'string' || order.customerId === '') throw new HttpError(409, 'The order has no customer');
        const earned = hundredthsEarned(order.totalAmount, perManat);
        const balance = (loyalty.balances.get(order.customerId) ?? 0) + earned;
        loyalty.balances.set(order.customerId, balance);
        const answer = { customerId: order.customerId, orderId: order.id, pointsAwarded: earned / 100, newBalance: balance / 100 };
        loyalty.awarded.set(order.id, answer);
        return [200, { data: structuredClone(answer) }];
      },
    },
  };
}

function controlRoutes({ store }) {
  return {
    'POST /control/loyalty/config': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const tenant = store.tenants.get(controlTenant(body.tenantId));
        if (!tenant) throw new HttpError(404, 'Restaurant not found');
        tenant.features = tenant.features || {};
        tenant.features.loyalty = changedSettings(body, tenant.features.loyalty || {});
        return [200, { data: loyaltySettings(tenant) }];
      },
    },
  };
}

module.exports = { name: 'loyalty', routes, controlRoutes };
