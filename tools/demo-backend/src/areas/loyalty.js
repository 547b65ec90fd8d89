'use strict';

// The loyalty settlement a terminal makes after a paid cart: the points the
// customer spent on it and the points the order earns. The restaurant is
// always the token's; the order (by the server's id or the terminal's own)
// must be known there and name the customer. Both are kept once per order, so
// a terminal that sends a settlement again (its answer was lost) is answered
// with the first result and nothing is spent or awarded twice.

const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText } = require('../fields');

function loyaltyOf(tenant) {
  const loyalty = (tenant.features && tenant.features.loyalty) || {};
  if (loyalty.enabled === false) throw new HttpError(409, 'Loyalty is off for this restaurant');
  const perManat = typeof loyalty.pointsPerManat === 'number' && loyalty.pointsPerManat > 0 ? loyalty.pointsPerManat : 1;
  return { perManat };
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
    'POST /loyalty/redeem': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const tenantId = auth.tenant.id;
        loyaltyOf(auth.tenant);
        const customerId = requiredText(body, 'customerId', { blankAllowed: true, expected: 'a non-empty string' });
        const { points } = body;
        if (typeof points !== 'number' || !Number.isFinite(points) || points <= 0) refuse('points', 'must be a number above 0');
        const order = orderOf(orderBook, tenantId, body.orderId);
        if (order.customerId !== customerId) throw new HttpError(409, 'The order is not the customer\'s');
        const loyalty = states.of(tenantId).loyalty;
        if (loyalty.redeemed.has(order.id)) return [200, { data: structuredClone(loyalty.redeemed.get(order.id)) }];
        const balance = loyalty.balances.get(customerId) ?? 0;
        if (points > balance) throw new HttpError(409, 'Not enough points');
        loyalty.balances.set(customerId, balance - points);
        const answer = { customerId, orderId: order.id, pointsRedeemed: points, newBalance: balance - points };
        loyalty.redeemed.set(order.id, answer);
        return [200, { data: structuredClone(answer) }];
      },
    },

    'POST /loyalty/award-for-order/:orderId': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        req.resume(); // no body is read
        const tenantId = auth.tenant.id;
        const order = orderOf(orderBook, tenantId, params.orderId);
        const { perManat } = loyaltyOf(auth.tenant);
        const loyalty = states.of(tenantId).loyalty;
        if (loyalty.awarded.has(order.id)) return [200, { data: structuredClone(loyalty.awarded.get(order.id)) }];
        if (order.status !== 'PAID') throw new HttpError(409, 'The order is not paid');
        if (typeof order.customerId !== 'string' || order.customerId === '') throw new HttpError(409, 'The order has no customer');
        const pointsAwarded = Math.floor((order.totalAmount ?? 0) * perManat);
        const newBalance = (loyalty.balances.get(order.customerId) ?? 0) + pointsAwarded;
        loyalty.balances.set(order.customerId, newBalance);
        const answer = { customerId: order.customerId, orderId: order.id, pointsAwarded, newBalance };
        loyalty.awarded.set(order.id, answer);
        return [200, { data: structuredClone(answer) }];
      },
    },
  };
}

module.exports = { name: 'loyalty', routes };
