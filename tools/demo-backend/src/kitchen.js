'use strict';

// What the kitchen display reads of an order: the order as GET /orders/:id
// gives it, with each line's production kitchen and category name (from the
// restaurant's menu) and the table's id beside its number. The order events
// carry it as their "data", with "orderId" and "source".

const ORDER_EVENTS = new Set(['order.created', 'order.updated', 'order.paid']);

// The production kitchens a category can name.
const KITCHENS = [
  { id: 'kitchen', name: 'Mətbəx' },
  { id: 'bar', name: 'Bar' },
  { id: 'pastry', name: 'Qənnadı' },
];

function kitchenOrderView(menu, tenantId, order) {
  const seeded = menu.seeded(tenantId);
  const categories = new Map((seeded.categories || []).map((c) => [c.id, c]));
  const products = new Map((seeded.products || []).map((p) => [p.id, p]));
  const view = structuredClone(order);
  if (Array.isArray(view.items)) {
    view.items = view.items.map((line) => {
      const category = categories.get(products.get(line.productId)?.categoryId);
      return { ...line, kitchenId: category?.kitchenId ?? null, categoryName: category?.name ?? null };
    });
  }
  view.table = order.table ? { id: order.tableId, ...order.table } : null;
  view.pendingAccept = order.pendingAccept === true;
  return view;
}

// The payload of an order event: what the emitter gave, and the order itself
// as "data" while the server still has it.
function orderEventPayload({ orderBook, menu }, tenantId, event, payload) {
  if (!ORDER_EVENTS.has(event) || payload === null || typeof payload !== 'object') return payload;
  const order = orderBook.order(tenantId, payload.orderId);
  if (!order) return payload;
  const source = payload.source ?? order.source ?? 'POS';
  return { ...payload, source, data: { ...kitchenOrderView(menu, tenantId, order), orderId: order.id, source } };
}

module.exports = { KITCHENS, kitchenOrderView, orderEventPayload };
