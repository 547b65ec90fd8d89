'use strict';

// The sync and order-book routes: the terminals' queue push and the open
// orders (the master-data pull is in menu.js). With a control channel
// (server started with --control, for tests) every received item is kept in
// arrival order and chosen clientIds can be refused, and the control routes
// make and change orders as other devices would, or apply the next push and
// drop its answer.

const { HttpError, readJson, readJsonObject, sendJson } = require('../http');
const { requiredText, optionalText, requiredList, wholeNumber } = require('../fields');
const { ItemError } = require('../orderbook');
const { controlTenant } = require('../seed');
const { TABLE_FREERS, SELLING_ROLES } = require('../roles');
const { recordAudit } = require('../journal');

const MAX_RECEIVED = 200000;

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Checks the whole body before anything is applied: a malformed push changes nothing.
function pushedItems(body) {
  requiredText(body, 'deviceId');
  requiredList(body, 'items').forEach((item, i) => {
    if (!isObject(item)) throw new HttpError(400, `item ${i + 1} is not an object`);
    for (const key of ['clientId', 'entityType', 'operation']) {
      if (typeof item[key] !== 'string' || item[key] === '') {
        throw new HttpError(400, `item ${i + 1}: "${key}" is required`);
      }
    }
  });
  return body.items;
}

// The order a pushed item is about, for its realtime event.
function orderIdOf(item) {
  if (item.entityType === 'order' || item.entityType === 'order_status') return item.clientId;
  return isObject(item.payload) && typeof item.payload.orderId === 'string' ? item.payload.orderId : null;
}

function routes({ orderBook, control, emitToTenant, states, now }) {
  // The journal's entry for an applied (not repeated) item, when its kind is journalled:
  // an order made or changed, an order voided (a soft delete), a payment taken.
  function journalItem(req, auth, item) {
    const { entityType, operation, clientId } = item;
    const payload = isObject(item.payload) ? item.payload : {};
    let entry = null;
    if (entityType === 'order' && (operation === 'create' || operation === 'update')) {
      const order = orderBook.order(auth.tenant.id, clientId);
      entry = { action: operation === 'create' ? 'CREATE' : 'UPDATE', entityType: 'order', entityId: order ? order.id : clientId };
    } else if (entityType === 'order_status' && operation === 'update') {
      const order = orderBook.order(auth.tenant.id, clientId);
      entry = { action: payload.status === 'VOID' ? 'SOFT_DELETE' : 'UPDATE', entityType: 'order', entityId: order ? order.id : clientId };
    } else if (entityType === 'payment' && operation === 'create') {
      const order = orderBook.order(auth.tenant.id, payload.orderId);
      const payment = order && order.payments.find((p) => p.clientPaymentId === clientId);
      entry = { action: 'CREATE', entityType: 'payment', entityId: payment ? payment.id : clientId };
    }
    if (entry) recordAudit(states, { ...entry, tenantId: auth.tenant.id, actor: auth.user, req, changes: payload, at: now() });
  }

  // Tells the tenant's terminals that a push created or changed an order, as
  // the server does: "order.created" (from "POS", a terminal), then
  // "order.updated", or "order.paid" when the order's status became PAID.
  function announce(tenantId, item) {
    const order = orderBook.order(tenantId, orderIdOf(item));
    if (!order) return;
    if (item.entityType === 'order' && item.operation === 'create') {
      emitToTenant(tenantId, 'order.created', {
        orderId: order.id,
        orderNumber: order.orderNumber,
        totalAmount: order.totalAmount,
        items: order.items.map((line) => ({ productName: line.productName, quantity: line.quantity })),
        tableId: order.tableId,
        status: order.status,
        waiterName: order.waiterName,
        source: 'POS',
      });
      return;
    }
    const event = order.status === 'PAID' ? 'order.paid' : 'order.updated';
    emitToTenant(tenantId, event, { orderId: order.id, orderNumber: order.orderNumber, status: order.status });
  }

  function answerItem(tenantId, item, pusher, journal) {
    const { clientId, entityType, operation } = item;
    if (control && control.refused.has(clientId)) {
      return { clientId, status: 'error', error: 'refused by the control channel' };
    }
    try {
      // An item sent again is answered as before and changes nothing.
      const replay = orderBook.wasAccepted(tenantId, item);
      const { serverId } = orderBook.apply(tenantId, item, pusher);
      if (!replay && entityType !== 'customer') announce(tenantId, item);
      if (!replay) journal(item);
      const result = { clientId, status: 'success' };
      if (entityType === 'order' && operation === 'create') result.serverId = serverId;
      return result;
    } catch (err) {
      if (!(err instanceof ItemError)) throw err;
      return { clientId, status: 'error', error: err.message };
    }
  }

  return {
    // Raw so that the control channel can apply a push and drop its answer
    // (a terminal whose connection broke after the server took its push).
    'POST /sync/push': {
      auth: true,
      raw: true,
      handler: async ({ req, res, auth }) => {
        const body = await readJsonObject(req);
        const items = pushedItems(body);
        const tenantId = auth.tenant.id;
        const results = items.map((item) => {
          if (control) {
            control.received.push({ tenantId, deviceId: body.deviceId, ...structuredClone(item) });
            if (control.received.length > MAX_RECEIVED) control.received.shift();
          }
          const pusher = {
            pushedBy: auth.user.fullName,
            pushedById: auth.user.id,
            staffMember: (id) => auth.tenant.users.find((u) => u.id === id) ?? null,
          };
          return answerItem(tenantId, item, pusher, (applied) => journalItem(req, auth, applied));
        });
        if (control && control.dropNextPushAnswer) {
          control.dropNextPushAnswer = false;
          res.destroy();
          return 'applied, answer dropped';
        }
        sendJson(res, 200, { data: results });
        return 200;
      },
    },

    'GET /orders/open': {
      auth: true,
      handler: ({ auth }) => [200, { data: structuredClone(orderBook.openOrders(auth.tenant.id)) }],
    },

    'GET /orders/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        const order = orderBook.order(auth.tenant.id, params.id);
        if (!order) throw new HttpError(404, 'Order not found');
        return [200, { data: structuredClone(order) }];
      },
    },

    // Deletes one line with its reason: selling roles only; the order by
    // either id, the line by the server's id only, so a terminal that knows
    // the line by its own id gets 404 and looks the server's up. A repeat is
    // 404 too. Announced as "order.item_deleted" with the body's "deviceId",
    // so the deleting terminal can leave the chit to itself.
    'DELETE /orders/:id/items/:itemId': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        if (!SELLING_ROLES.includes(auth.user.role)) throw new HttpError(403, 'Your role may not delete order items');
        const body = deletionBody(await readJsonObject(req));
        const tenantId = auth.tenant.id;
        const outcome = orderBook.deleteItem(tenantId, params.id, params.itemId, {
          reason: body.reason,
          wasSent: body.wasSent,
          actorName: auth.user.fullName ?? null,
        });
        if (outcome === null) throw new HttpError(404, 'Order item not found');
        if (outcome === 'closed') throw new HttpError(409, 'The order is closed');
        const { order, record, line } = outcome;
        recordAudit(states, {
          tenantId,
          actor: auth.user,
          req,
          action: 'DELETE',
          entityType: 'order_item',
          entityId: record.itemId,
          changes: { orderId: order.id, productName: record.productName, quantity: record.quantity, reason: record.reason, wasSent: record.wasSent },
          at: now(),
        });
        emitToTenant(tenantId, 'order.item_deleted', {
          orderId: order.id,
          orderNumber: order.orderNumber,
          itemId: record.itemId,
          productId: line.productId,
          productName: record.productName,
          quantity: record.quantity,
          reason: record.reason,
          actorName: record.actorName,
          wasSent: record.wasSent,
          deviceId: body.deviceId ?? null,
        });
        return [200, { data: structuredClone(order) }];
      },
    },

    // Closes the bill as cash in the token's member's name and frees the
    // table. Asked again for a paid order: answered as done, nothing added.
    'POST /orders/:id/free-table': {
      auth: true,
      handler: ({ auth, params }) => {
        if (!TABLE_FREERS.includes(auth.user.role) && auth.user.canFreeTable !== true) {
          throw new HttpError(403, 'Your role may not free tables');
        }
        const tenantId = auth.tenant.id;
        const outcome = orderBook.freeTable(tenantId, params.id, auth.user);
        if (outcome === null) throw new HttpError(404, 'Order not found');
        if (outcome === 'void') throw new HttpError(409, 'The order is void');
        const order = orderBook.order(tenantId, params.id);
        if (outcome === 'freed') {
          emitToTenant(tenantId, 'order.paid', { orderId: order.id, orderNumber: order.orderNumber, status: order.status });
        }
        return [200, { data: structuredClone(order) }];
      },
    },
  };
}

// The body of a line deletion, each member checked by its type: the reason
// is required, the line's figures are numbers, "orderNumber" and "deviceId"
// may be null.
function deletionBody(body) {
  const reason = requiredText(body, 'reason');
  for (const key of ['productName', 'productId']) optionalText(body, key);
  for (const key of ['quantity', 'unitPrice', 'totalAmount']) {
    if (body[key] !== undefined && body[key] !== null && typeof body[key] !== 'number') {
      throw new HttpError(400, `"${key}" must be a number`);
    }
  }
  if (body.wasSent !== undefined && typeof body.wasSent !== 'boolean') {
    throw new HttpError(400, '"wasSent" must be true or false');
  }
  const orderNumber = optionalText(body, 'orderNumber');
  const deviceId = optionalText(body, 'deviceId');
  return { reason, wasSent: body.wasSent === true, orderNumber, deviceId };
}

// Orders as other devices change them, in the demo restaurant unless the body
// (or for DELETE the query) names another tenant.
function controlRoutes({ orderBook, control }) {
  const asBadRequest = (work) => {
    try {
      return work();
    } catch (err) {
      if (err instanceof ItemError) throw new HttpError(400, err.message);
      throw err;
    }
  };
  return {
    'GET /control/received': {
      handler: () => [200, { data: control.received }],
    },
    'POST /control/orders': {
      handler: async ({ req }) => {
        const body = await readJson(req);
        // A list makes several orders at once (an order book for the reports),
        // all or none: every one is read before any is kept.
        if (Array.isArray(body)) {
          if (!body.every(isObject)) throw new HttpError(400, 'every order must be an object');
          const made = asBadRequest(() => orderBook.createAllElsewhere(body.map((one) => [controlTenant(one.tenantId), one])));
          // An order made paid is a sale from now (its stock taken at once).
          for (const tenantId of new Set(body.map((one) => controlTenant(one.tenantId)))) orderBook.notePaid(tenantId);
          return [200, { data: made.map((order) => order.id) }];
        }
        if (!isObject(body)) throw new HttpError(400, 'the body must be an order or a list of orders');
        const order = asBadRequest(() => orderBook.createElsewhere(controlTenant(body.tenantId), body));
        orderBook.notePaid(controlTenant(body.tenantId));
        // Placed from outside and not yet accepted at a terminal.
        if (body.pendingAccept === true) order.pendingAccept = true;
        return [200, { data: structuredClone(order) }];
      },
    },
    'POST /control/orders/seed': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const count = wholeNumber(body, 'count', { min: 0, max: 100000 });
        const lines = wholeNumber(body, 'lines', { min: 0, max: 100, fallback: 1 });
        const ids = asBadRequest(() => orderBook.seed(controlTenant(body.tenantId), count, lines));
        return [200, { data: { ids } }];
      },
    },
    'POST /control/orders/:id/status': {
      handler: async ({ req, params }) => {
        const body = await readJsonObject(req);
        const status = requiredText(body, 'status', { blankAllowed: true });
        const voidReason = optionalText(body, 'voidReason') ?? null;
        const tenantId = controlTenant(body.tenantId);
        if (!orderBook.setStatus(tenantId, params.id, status, voidReason)) throw new HttpError(404, 'Order not found');
        orderBook.notePaid(tenantId);
        return [200, { data: structuredClone(orderBook.order(tenantId, params.id)) }];
      },
    },
    'DELETE /control/orders/:id': {
      handler: ({ url, params }) => {
        if (!orderBook.remove(controlTenant(url.searchParams.get('tenantId')), params.id)) {
          throw new HttpError(404, 'Order not found');
        }
        return [200, { data: { removed: params.id } }];
      },
    },
    // The next push is applied and its connection closed without an answer.
    'POST /control/sync/drop-next-answer': {
      handler: () => {
        control.dropNextPushAnswer = true;
        return [200, { data: { dropNextPushAnswer: true } }];
      },
    },
    'POST /control/refuse': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        control.refused.add(requiredText(body, 'clientId', { blankAllowed: true }));
        return [200, { data: { refused: [...control.refused] } }];
      },
    },
  };
}

module.exports = { name: 'orders', routes, controlRoutes };
