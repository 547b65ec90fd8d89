'use strict';

// What the kitchen display calls: the active orders of a time window
// ("/orders" with its filters; "includePaidInKitchen=true" adds the paid
// orders the kitchen has not served yet, so a bill paid first does not take
// an order off the board) and the production kitchens. The loyalty
// screens read one customer's paid orders through the same list
// ("customerId", "status=PAID"), each with the time it was first seen paid. The kitchen's
// status changes are PATCH /orders/:id/status (answers.js, by role: see
// kitchenStatusChange). Control: "/control/realtime/kick" ends every socket
// from the server's side ("io server disconnect").

const { HttpError } = require('../http');
const { KITCHENS, kitchenOrderView } = require('../kitchen');
const { OrderBook, KITCHEN_STAGES } = require('../orderbook');

const STATUSES = new Set(['OPEN', 'PREPARING', 'READY', 'SERVED', 'PAID', 'VOID', 'CANCELLED']);
const MAX_LIMIT = 200;
// A UTC instant: "2026-03-04T10:00:00Z", with up to six digits of fractions.
const UTC_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?Z$/;

const CLOSED = new Set(['PAID', 'VOID', 'CANCELLED']);

function isKitchen(auth) {
  return String(auth.user.role || '').toUpperCase() === 'KITCHEN';
}

function listQuery(url) {
  const params = url.searchParams;
  let statuses = null;
  if (params.has('status')) {
    statuses = new Set(params.get('status').split(',').map((s) => s.trim()).filter((s) => s !== ''));
    for (const s of statuses) if (!STATUSES.has(s)) throw new HttpError(400, `"status": unknown status "${s}"`);
  }
  let limit = MAX_LIMIT;
  if (params.has('limit')) {
    const given = params.get('limit');
    if (!/^\d+$/.test(given) || Number(given) < 1) throw new HttpError(400, '"limit" must be a whole number from 1');
    limit = Math.min(Number(given), MAX_LIMIT);
  }
  let from = null;
  if (params.has('fromDate')) {
    const given = params.get('fromDate');
    if (!UTC_INSTANT.test(given) || Number.isNaN(Date.parse(given))) {
      throw new HttpError(400, '"fromDate" must be a UTC date-time ending in "Z"');
    }
    from = Date.parse(given);
  }
  const customerId = params.has('customerId') ? params.get('customerId') : null;
  return {
    statuses,
    customerId,
    limit,
    from,
    includeItems: params.get('includeItems') === 'true',
    excludePendingAccept: params.get('excludePendingAccept') === 'true',
    includePaidInKitchen: params.get('includePaidInKitchen') === 'true',
  };
}

function routes({ orderBook, menu }) {
  return {
    'GET /orders': {
      auth: true,
      handler: ({ auth, url }) => {
        const q = listQuery(url);
        const tenantId = auth.tenant.id;
        const chosen = [...orderBook.book(tenantId).orders.values()]
          .filter(
            (o) => q.statuses === null || q.statuses.has(o.status) || (q.includePaidInKitchen && OrderBook.paidInKitchen(o)),
          )
          .filter((o) => q.customerId === null || o.customerId === q.customerId)
          .filter((o) => q.from === null || Date.parse(o.openedAt) >= q.from)
          .filter((o) => !(q.excludePendingAccept && o.pendingAccept === true))
          // The newest first, so a cut keeps the latest orders.
          .sort((a, b) => Date.parse(b.openedAt) - Date.parse(a.openedAt))
          .slice(0, q.limit)
          .map((o) => {
            const view = kitchenOrderView(menu, tenantId, o);
            if (!q.includeItems) delete view.items;
            const paidSince = orderBook.paidSince(tenantId, o.id);
            view.paidAt = paidSince === null ? null : new Date(paidSince).toISOString();
            return view;
          });
        return [200, { data: { items: chosen } }];
      },
    },
    'GET /menu/kitchens': {
      auth: true,
      handler: () => [200, { data: structuredClone(KITCHENS) }],
    },
  };
}

// A cook's status change: forward only (the kitchen's stages in their
// order), through PREPARING, READY and SERVED.
// The stage the order has is answered without an event; a backward move, a
// void or cancelled order, or a paid one already served is a conflict
// answered with the order as it is. A paid order keeps its status and moves
// its kitchen stage ("kitchenStatus") alone.
function kitchenStatusChange({ orderBook, menu, emitToTenant }, auth, order, status) {
  const tenantId = auth.tenant.id;
  if (!KITCHEN_STAGES.includes(status) || status === 'OPEN') {
    throw new HttpError(403, 'The kitchen may only set PREPARING, READY or SERVED');
  }
  const current = () => ({ data: kitchenOrderView(menu, tenantId, order) });
  const paid = OrderBook.paidInKitchen(order);
  if (CLOSED.has(order.status) && !paid) return [409, { message: `The order is ${order.status}`, ...current() }];
  const stage = paid ? order.kitchenStatus : order.status;
  const from = KITCHEN_STAGES.indexOf(stage);
  const to = KITCHEN_STAGES.indexOf(status);
  if (from === to) return [200, current()];
  if (from > to) return [409, { message: `The order is already ${stage}`, ...current() }];
  if (paid) order.kitchenStatus = status;
  else orderBook.book(tenantId).setStatus(order, status, null);
  orderBook.notePaid(tenantId);
  emitToTenant(tenantId, 'order.updated', { orderId: order.id, orderNumber: order.orderNumber, status: order.status });
  return [200, current()];
}

function controlRoutes({ realtime }) {
  return {
    'POST /control/realtime/kick': {
      handler: () => [200, { data: { kicked: realtime().kickAll() } }],
    },
  };
}

module.exports = { name: 'kitchen', routes, controlRoutes, isKitchen, kitchenStatusChange };
