'use strict';

// The sync and order-book routes: the terminals' queue push and the open
// orders (the master-data pull is in menu.js). With a control
// channel (server started with --control, for tests) every received item is
// kept in arrival order and chosen clientIds can be refused.

const { HttpError, readJsonObject } = require('./http');
const { ItemError, ONCE_OPERATIONS } = require('./orderbook');

const MAX_RECEIVED = 200000;
const DEMO_TENANT = 'tnt_demo_0001';

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Checks the whole body before anything is applied: a malformed push changes nothing.
function pushedItems(body) {
  if (typeof body.deviceId !== 'string' || body.deviceId.trim() === '') {
    throw new HttpError(400, '"deviceId" is required');
  }
  if (!Array.isArray(body.items)) throw new HttpError(400, '"items" must be a list');
  body.items.forEach((item, i) => {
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

function buildSyncRoutes({ orderBook, control, emitToTenant = () => {} }) {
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

  function answerItem(tenantId, item, pushedBy) {
    const { clientId, entityType, operation } = item;
    if (control && control.refused.has(clientId)) {
      return { clientId, status: 'error', error: 'refused by the control channel' };
    }
    try {
      // A create, add or delete sent again is answered as before and changes nothing.
      const once = ONCE_OPERATIONS.has(operation);
      const replay = once && orderBook.book(tenantId).accepted.has(`${entityType} ${clientId}`);
      const { serverId } = orderBook.apply(tenantId, item, { pushedBy });
      if (!replay && entityType !== 'customer') announce(tenantId, item);
      const result = { clientId, status: 'success' };
      if (entityType === 'order' && operation === 'create') result.serverId = serverId;
      return result;
    } catch (err) {
      if (!(err instanceof ItemError)) throw err;
      return { clientId, status: 'error', error: err.message };
    }
  }

  const routes = {
    'POST /sync/push': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const items = pushedItems(body);
        const tenantId = auth.tenant.id;
        const results = items.map((item) => {
          if (control) {
            control.received.push({ tenantId, deviceId: body.deviceId, ...structuredClone(item) });
            if (control.received.length > MAX_RECEIVED) control.received.shift();
          }
          return answerItem(tenantId, item, auth.user.fullName);
        });
        return [200, { data: results }];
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
  };

  if (control) {
    routes['GET /control/received'] = {
      handler: () => [200, { data: control.received }],
    };
    // Orders as other devices change them, in the demo restaurant unless the
    // body names another tenant.
    const tenantOf = (body) => (typeof body.tenantId === 'string' && body.tenantId !== '' ? body.tenantId : DEMO_TENANT);
    const asBadRequest = (work) => {
      try {
        return work();
      } catch (err) {
        if (err instanceof ItemError) throw new HttpError(400, err.message);
        throw err;
      }
    };
    routes['POST /control/orders'] = {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const order = asBadRequest(() => orderBook.createElsewhere(tenantOf(body), body));
        return [200, { data: structuredClone(order) }];
      },
    };
    routes['POST /control/orders/seed'] = {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const count = body.count;
        const lines = body.lines ?? 1;
        if (!Number.isInteger(count) || count < 0 || count > 100000) throw new HttpError(400, '"count" must be a whole number from 0 to 100000');
        if (!Number.isInteger(lines) || lines < 0 || lines > 100) throw new HttpError(400, '"lines" must be a whole number from 0 to 100');
        const ids = asBadRequest(() => orderBook.seed(tenantOf(body), count, lines));
        return [200, { data: { ids } }];
      },
    };
    routes['POST /control/orders/:id/status'] = {
      handler: async ({ req, params }) => {
        const body = await readJsonObject(req);
        if (typeof body.status !== 'string' || body.status === '') throw new HttpError(400, '"status" is required');
        if (body.voidReason !== undefined && body.voidReason !== null && typeof body.voidReason !== 'string') {
          throw new HttpError(400, '"voidReason" must be a string');
        }
        if (!orderBook.setStatus(tenantOf(body), params.id, body.status, body.voidReason ?? null)) {
          throw new HttpError(404, 'Order not found');
        }
        return [200, { data: structuredClone(orderBook.order(tenantOf(body), params.id)) }];
      },
    };
    routes['DELETE /control/orders/:id'] = {
      handler: ({ url, params }) => {
        const tenantId = url.searchParams.get('tenantId') || DEMO_TENANT;
        if (!orderBook.remove(tenantId, params.id)) throw new HttpError(404, 'Order not found');
        return [200, { data: { removed: params.id } }];
      },
    };
    routes['POST /control/refuse'] = {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        if (typeof body.clientId !== 'string' || body.clientId === '') {
          throw new HttpError(400, '"clientId" is required');
        }
        control.refused.add(body.clientId);
        return [200, { data: { refused: [...control.refused] } }];
      },
    };
  }
  return routes;
}

module.exports = { buildSyncRoutes };
