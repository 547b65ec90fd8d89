'use strict';

// The cashier's answers to what the terminal's notification panel lists:
// manager calls, bill requests, incoming orders and delivery-platform orders.
// Only the roles that may answer on the terminal (owner, manager, admin,
// super admin, cashier) get through; the restaurant is always the token's.
// Each answer is announced to the restaurant's "/realtime" sockets as the
// server does: an order's new status as "order.updated" (or "order.paid"),
// the answers to a waiter as "manager.response" and "bill.response".
//
// A platform's order is accepted only from "OPEN" and made ready only from
// "PREPARING"; the same answer again changes nothing, any other is a 409.
// Accepting queues one kitchen print job of all its lines, and each answer is
// journalled as what the platform is told. A void with a reason goes to the
// notification bot.

const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText, optionalText, requiredBoolean } = require('../fields');
const { isKitchen, kitchenStatusChange } = require('./kitchen');
const { SLUG_OF_SOURCE, journal, queueKitchenJob } = require('./delivery');
const { sendBotMessage } = require('./bot');

const ANSWERING_ROLES = new Set(['OWNER', 'MANAGER', 'ADMIN', 'SUPER_ADMIN', 'CASHIER']);
const DELIVERY_SOURCES = new Set(['WOLT', 'BOLT_FOOD', 'YANDEX_FOOD']);
const STATUSES = new Set(['OPEN', 'PREPARING', 'READY', 'SERVED', 'PAID', 'VOID', 'CANCELLED']);

function requireAnswering(auth) {
  if (!ANSWERING_ROLES.has(String(auth.user.role || '').toUpperCase())) {
    throw new HttpError(403, 'This role may not answer notifications');
  }
}

// A text the answer may leave out; null when it does.
function textOrNull(body, key) {
  return optionalText(body, key, { expected: 'a string or null' }) ?? null;
}

// The status a platform answer needs the order in, and the one it leaves.
const PLATFORM_STEPS = {
  PREPARING: { from: 'OPEN', step: 'accepted' },
  READY: { from: 'PREPARING', step: 'ready' },
  CANCELLED: { from: null, step: 'rejected' },
};

function routes(context) {
  const { orderBook, emitToTenant, states, now } = context;
  function orderOf(auth, id) {
    const order = orderBook.order(auth.tenant.id, id);
    if (!order) throw new HttpError(404, 'Order not found');
    return order;
  }

  function platformOrderOf(auth, source, platformOrderId) {
    if (!DELIVERY_SOURCES.has(source)) throw new HttpError(404, 'Unknown delivery platform');
    for (const order of orderBook.book(auth.tenant.id).orders.values()) {
      if (order.source === source && order.platformOrderId === platformOrderId) return order;
    }
    throw new HttpError(404, 'Order not found');
  }

  function setStatus(auth, order, status, voidReason = null) {
    orderBook.book(auth.tenant.id).setStatus(order, status, voidReason);
    // Accepting an order placed from outside makes it the kitchen's.
    if (status === 'PREPARING') order.pendingAccept = false;
    orderBook.notePaid(auth.tenant.id);
    const event = status === 'PAID' ? 'order.paid' : 'order.updated';
    emitToTenant(auth.tenant.id, event, { orderId: order.id, orderNumber: order.orderNumber, status });
    return [200, { data: structuredClone(order) }];
  }

  function platformRoute(status, withReason) {
    return {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireAnswering(auth);
        const body = await readJsonObject(req);
        const order = platformOrderOf(auth, params.source, params.platformOrderId);
        const { from, step } = PLATFORM_STEPS[status];
        if (order.status === status) return [200, { data: structuredClone(order) }];
        if (from !== null && order.status !== from) {
          throw new HttpError(409, `The order is ${order.status}, not ${from}`);
        }
        const answer = setStatus(auth, order, status, withReason ? textOrNull(body, 'reason') : null);
        if (status === 'PREPARING') queueKitchenJob(states, auth.tenant.id, order);
        journal(states, auth.tenant.id, SLUG_OF_SOURCE[params.source], params.platformOrderId, step, now());
        return answer;
      },
    };
  }

  return {
    'POST /orders/manager-response': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireAnswering(auth);
        const body = await readJsonObject(req);
        const answer = {
          callId: requiredText(body, 'callId'),
          waiterId: textOrNull(body, 'waiterId'),
          tableId: textOrNull(body, 'tableId'),
          tableNumber: textOrNull(body, 'tableNumber'),
          accepted: requiredBoolean(body, 'accepted'),
        };
        emitToTenant(auth.tenant.id, 'manager.response', answer);
        return [200, { data: answer }];
      },
    },

    'POST /orders/:id/bill-response': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireAnswering(auth);
        const body = await readJsonObject(req);
        const yes = requiredBoolean(body, 'accepted');
        const order = orderOf(auth, params.id);
        const answer = { orderId: order.id, orderNumber: order.orderNumber, accepted: yes };
        emitToTenant(auth.tenant.id, 'bill.response', answer);
        return [200, { data: answer }];
      },
    },

    'PATCH /orders/:id/status': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        if (!isKitchen(auth)) requireAnswering(auth);
        const body = await readJsonObject(req);
        if (!STATUSES.has(body.status)) refuse('status', 'must be an order status');
        if (isKitchen(auth)) return kitchenStatusChange(context, auth, orderOf(auth, params.id), body.status);
        return setStatus(auth, orderOf(auth, params.id), body.status);
      },
    },

    'POST /orders/:id/void': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireAnswering(auth);
        const body = await readJsonObject(req);
        const order = orderOf(auth, params.id);
        const reason = textOrNull(body, 'reason');
        const answer = setStatus(auth, order, 'VOID', reason);
        if (reason !== null && reason.trim() !== '') {
          sendBotMessage(states, auth.tenant.id, `Sifariş #${order.orderNumber} ləğv edildi: ${reason}`, now);
        }
        return answer;
      },
    },

    'POST /integrations/delivery/:source/orders/:platformOrderId/accept': platformRoute('PREPARING', false),
    'POST /integrations/delivery/:source/orders/:platformOrderId/reject': platformRoute('CANCELLED', true),
    'POST /integrations/delivery/:source/orders/:platformOrderId/ready': platformRoute('READY', false),
  };
}

module.exports = { name: 'answers', routes };
