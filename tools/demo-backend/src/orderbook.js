'use strict';

// The demo back end's orders per restaurant, filled by the terminals' pushes
// of their outgoing queues. Every create, add or delete is remembered by its
// entity type and clientId: the same item pushed again (a terminal that lost
// the answer sends it once more) is answered as before and changes nothing;
// so is any other change arriving again as the identical item.
// Lines are priced from the catalog, and an order's money follows its lines
// as the terminal computes it.

const crypto = require('node:crypto');

const OPEN_STATUSES = new Set(['OPEN', 'PREPARING', 'READY', 'SERVED']);
// The kitchen's stages of an order. An order keeps its stage in
// "kitchenStatus" apart from its status, so a bill paid before the kitchen
// is done leaves the kitchen's work where it was.
const KITCHEN_STAGES = ['OPEN', 'PREPARING', 'READY', 'SERVED'];
// The note the terminal gives each part of a combo: "[Kombo: <combo's name>]".
const COMBO_NOTE = '[Kombo: ';
// Changes applied once per entity type and clientId; a repeat is answered as before.
const ONCE_OPERATIONS = new Set(['create', 'add', 'delete']);

// What makes two pushed items the same change: entity type, clientId,
// operation, "timestamp" and payload (its members in the order sent).
function itemIdentity({ clientId, entityType, operation, payload, timestamp }) {
  return JSON.stringify([entityType, clientId, operation, timestamp ?? null, payload ?? null]);
}

// A refusal of one item; the push answers it as "error" with this reason.
class ItemError extends Error {}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(payload, key, { required = false } = {}) {
  const value = payload[key];
  if (value === undefined || value === null) {
    if (required) throw new ItemError(`"${key}" is required`);
    return null;
  }
  if (typeof value !== 'string') throw new ItemError(`"${key}" must be a string`);
  if (required && value.trim() === '') throw new ItemError(`"${key}" is required`);
  return value;
}

function number(payload, key, { required = false } = {}) {
  const value = payload[key];
  if (value === undefined || value === null) {
    if (required) throw new ItemError(`"${key}" is required`);
    return 0;
  }
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new ItemError(`"${key}" must be a number`);
  return value;
}

// A delivery order's fee: none is 0, a negative one is refused.
function deliveryFeeOf(payload) {
  const fee = number(payload, 'deliveryFee');
  if (fee < 0) throw new ItemError('"deliveryFee" must not be negative');
  return fee;
}

function list(payload, key) {
  const value = payload[key];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || !value.every(isObject)) throw new ItemError(`"${key}" must be a list of objects`);
  return value;
}

function newId(prefix) {
  return `${prefix}_${crypto.randomUUID()}`;
}

// A line's amounts from its unit price, as the terminal stores them: the
// discount is a percent of unit price x quantity.
function pricedLine(item, { productId, quantity, unitPrice, discountPercent, vatRate, modifiers }, catalog) {
  const gross = unitPrice * quantity;
  const discountAmount = gross * (discountPercent / 100);
  return {
    id: newId('itm'),
    clientItemId: text(item, 'clientItemId'),
    productId,
    productName: text(item, 'productName') ?? catalog.productName(productId) ?? 'Məhsul',
    quantity,
    unitPrice,
    discountPercent,
    discountAmount,
    vatRate,
    totalAmount: gross - discountAmount,
    modifiers,
    notes: text(item, 'notes'),
    status: 'NEW',
  };
}

// A line a terminal pushed, priced as the server prices it: the catalog's
// price of the product plus the prices of its modifiers (the catalog's for a
// modifier it knows, else the price sent with it). A product the catalog
// does not know costs 0.
//
// A part of a combo comes with the percent that brings it down to its share of
// the combo's price and a note naming the combo. The terminal bills a combo at
// its price, not as a discount, so the part's share of that price is its unit
// price here too: the subtotal (and the service charge on it) is the same on
// both sides.
function pushedLine(item, catalog) {
  const quantity = number(item, 'quantity', { required: true });
  const productId = text(item, 'productId', { required: true });
  const modifiers = list(item, 'modifiers').map((m) => ({ ...m }));
  let unitPrice = modifiers.reduce((sum, m) => sum + catalog.modifierPrice(m), catalog.productPrice(productId));
  let discountPercent = number(item, 'discountPercent');
  const notes = text(item, 'notes');
  if (notes !== null && notes.startsWith(COMBO_NOTE)) {
    unitPrice *= 1 - discountPercent / 100;
    discountPercent = 0;
  }
  return pricedLine(item, { productId, quantity, unitPrice, discountPercent, vatRate: catalog.vatRate(productId), modifiers }, catalog);
}

// Whole qəpik of `amount` shared out in proportion to `weights`, as the
// terminal shares a combo's price out over its parts: each share is its
// qəpik cut down, and what the cuts leave over goes whole to the part of the
// largest weight (the first of equals), so the shares add up to the amount.
function qepikShares(amount, weights) {
  const total = Math.round(amount * 100 + Math.sign(amount) * 1e-7);
  const sum = weights.reduce((acc, w) => acc + w, 0);
  let largest = 0;
  weights.forEach((w, i) => {
    if (w > weights[largest]) largest = i;
  });
  const shares = weights.map((w) => {
    if (!(sum > 0)) return 0;
    // A share that is a whole qəpik in decimals may come out a hair below it.
    const exact = (total * w) / sum;
    return Math.floor(exact + Math.abs(exact) * 1e-12);
  });
  shares[largest] += total - shares.reduce((acc, v) => acc + v, 0);
  return shares;
}

// The lines of one pushed list. The parts of a combo come one after another
// with the same combo note; together they are billed at what their percents
// bring them to, to the qəpik, shared out over them in whole qəpik in
// proportion to those amounts. So each part is a whole qəpik amount and the
// parts add up to the combo's price: the bill's lines come to its subtotal.
function pushedLines(items, catalog) {
  const lines = items.map((i) => pushedLine(i, catalog));
  for (let start = 0; start < lines.length; ) {
    const note = lines[start].notes;
    let end = start + 1;
    if (note !== null && note.startsWith(COMBO_NOTE)) {
      while (end < lines.length && lines[end].notes === note) end += 1;
      const parts = lines.slice(start, end);
      const shares = qepikShares(
        parts.reduce((sum, l) => sum + l.totalAmount, 0),
        parts.map((l) => l.totalAmount),
      );
      parts.forEach((l, i) => {
        if (l.quantity === 0) return;
        l.totalAmount = shares[i] / 100;
        l.unitPrice = l.totalAmount / l.quantity;
      });
    }
    start = end;
  }
  return lines;
}

// A line of an order made on another device: the unit price it gives, else
// the catalog's; its own total when it gives one.
function givenLine(item, catalog) {
  const quantity = number(item, 'quantity', { required: true });
  const productId = text(item, 'productId', { required: true });
  const unitPrice = item.unitPrice === undefined || item.unitPrice === null ? catalog.productPrice(productId) : number(item, 'unitPrice');
  const modifiers = list(item, 'modifiers').map((m) => ({ ...m }));
  const discountPercent = number(item, 'discountPercent');
  const line = pricedLine(item, { productId, quantity, unitPrice, discountPercent, vatRate: catalog.vatRate(productId), modifiers }, catalog);
  const total = number(item, 'totalAmount');
  return total ? { ...line, totalAmount: total } : line;
}

// The service charge an order had at some subtotal; it follows the subtotal
// at the same rate (without a subtotal to take the rate from, it stays).
function chargeAt({ amount, atSubtotal }, subtotal) {
  if (subtotal === atSubtotal || !(atSubtotal > 0)) return amount;
  return (amount * subtotal) / atSubtotal;
}

// An order's money from its lines, computed as the terminal computes it:
// subtotal before the lines' discounts, the lines' discounts plus the order
// discount, VAT contained in the lines, the service charge at its rate, and
// the total of the lines after their discounts plus the service charge less
// the order discount (as far as it reaches), plus the delivery fee (charged
// once, whatever the lines; it rides with the service charge).
function figuresOf(lines, serviceCharge, orderDiscount = 0) {
  let subtotal = 0;
  let net = 0;
  let lineDiscounts = 0;
  let vatAmount = 0;
  for (const line of lines) {
    const gross = line.unitPrice * line.quantity;
    subtotal += gross;
    net += line.totalAmount;
    lineDiscounts += gross - line.totalAmount;
    if (line.vatRate > 0) vatAmount += (line.totalAmount * line.vatRate) / (line.vatRate + 100);
  }
  const charge = chargeAt(serviceCharge, subtotal);
  const deliveryFee = Math.max(0, serviceCharge.deliveryFee ?? 0);
  const onOrder = Math.min(Math.max(0, orderDiscount), Math.max(0, net + charge + deliveryFee));
  return { subtotal, discountAmount: lineDiscounts + onOrder, vatAmount, serviceCharge: charge, deliveryFee, totalAmount: net + charge + deliveryFee - onOrder };
}

// The discount on the whole order: what its lines after their discounts, its
// service charge and its delivery fee come to above its total. Less than half
// a cent is none.
function orderDiscountOf(order) {
  const net = order.items.reduce((sum, line) => sum + line.totalAmount, 0);
  const discount = net + order.serviceCharge + (order.deliveryFee ?? 0) - order.totalAmount;
  return Math.abs(discount) >= 0.005 && discount > 0 ? discount : 0;
}

// Changes the order's lines, then computes its money again from them with
// the service-charge rate and the order discount it had before.
function changeLines(order, change) {
  const serviceCharge = { amount: order.serviceCharge, atSubtotal: order.subtotal, deliveryFee: order.deliveryFee ?? 0 };
  const orderDiscount = orderDiscountOf(order);
  change();
  Object.assign(order, figuresOf(order.items, serviceCharge, orderDiscount));
}

// Lines whose "clientItemId" the order already holds (or an earlier line of
// the same list does) are left out: a line is added once, however often a
// terminal sends it.
function newLines(order, items) {
  const known = new Set(order ? order.items.map((l) => l.clientItemId).filter((id) => id !== null) : []);
  return items.filter((line) => {
    if (line.clientItemId === null) return true;
    if (known.has(line.clientItemId)) return false;
    known.add(line.clientItemId);
    return true;
  });
}

// What the order book reads of the demo catalog (seed/catalog.json): product
// names and the tables' numbers and floors. `live` and `liveModifier` (set
// once the menu exists) find a product as the tills have edited it and a
// modifier as the managers have, so lines pushed after an edit or for a new
// product are named and priced from the menu of that moment; lines already
// kept do not change.
class Catalog {
  constructor(seed = {}) {
    this.products = new Map((seed.products || []).map((p) => [p.id, p]));
    this.modifiers = new Map((seed.modifiers || []).map((m) => [m.id, m]));
    this.tables = new Map((seed.tables || []).map((t) => [t.id, t]));
    this.live = () => undefined;
    this.liveModifier = () => undefined;
    this.liveTable = () => undefined;
  }

  product(id) {
    return this.live(id) ?? this.products.get(id);
  }

  productName(id) {
    const product = this.product(id);
    return product ? product.name : null;
  }

  productPrice(id) {
    const price = Number(this.product(id)?.price);
    return Number.isFinite(price) ? price : 0;
  }

  vatRate(id) {
    const rate = Number(this.product(id)?.vatRate);
    return Number.isFinite(rate) ? rate : 0;
  }

  // A chosen modifier's price: the catalog's as the managers last set it,
  // else the one it was sent with.
  modifierPrice(chosen) {
    const known = this.liveModifier(chosen.id) ?? this.modifiers.get(chosen.id);
    const price = Number(known ? known.price : chosen.price);
    return Number.isFinite(price) ? price : 0;
  }

  // A table the restaurant's terminals created counts as much as a seeded one.
  table(id, tenantId) {
    const table = id === null ? undefined : this.liveTable(tenantId, id) ?? this.tables.get(id);
    return table ? { number: table.number, floor: table.floor } : null;
  }
}

// One restaurant's orders. An order is found by the server's id or by the
// terminal's own (its clientOrderId) without going through the others, so a
// push costs the same per item however many orders the restaurant has.
// Status changes go through setStatus, which keeps them for notePaid.
class TenantBook {
  constructor(tenantId) {
    this.tenantId = tenantId;
    this.orders = new Map(); // server id -> order, in the order they were made
    this.byClientId = new Map(); // clientOrderId -> order
    this.customers = new Map(); // clientId -> customer
    this.accepted = new Map(); // "entityType clientId" -> { serverId }
    // Every other change applied, by the whole item: the same item arriving
    // again (through two terminals, after a lost answer) changes nothing.
    this.appliedItems = new Map(); // itemIdentity(item) -> { serverId }
    this.nextNumber = 1;
    this.paidAt = new Map(); // server id -> ms when the order was first seen PAID
    // Orders made, given a status or given lines since notePaid last ran.
    this.statusChanged = new Set();
    this.deletedAt = new WeakMap(); // a deletedItems record -> when it was deleted (ISO)
  }

  add(order) {
    this.orders.set(order.id, order);
    if (order.clientOrderId !== null && !this.byClientId.has(order.clientOrderId)) {
      this.byClientId.set(order.clientOrderId, order);
    }
    this.statusChanged.add(order);
  }

  remove(order) {
    this.orders.delete(order.id);
    if (this.byClientId.get(order.clientOrderId) === order) this.byClientId.delete(order.clientOrderId);
    this.statusChanged.delete(order);
  }

  setStatus(order, status, voidReason) {
    order.status = status;
    order.voidReason = voidReason;
    if (KITCHEN_STAGES.includes(status)) order.kitchenStatus = status;
    this.statusChanged.add(order);
  }

  // Remembers when each order was first seen "PAID" (the fiscal records
  // start from it): those whose status changed since the last time. Gives
  // the changed orders that are "PAID" now.
  notePaid(now) {
    const paid = [];
    for (const order of this.statusChanged) {
      if (order.status !== 'PAID') continue;
      if (!this.paidAt.has(order.id)) this.paidAt.set(order.id, now());
      paid.push(order);
    }
    this.statusChanged.clear();
    return paid;
  }

  // The order a push names: by the server's id or by the terminal's own.
  findOrder(id) {
    if (typeof id !== 'string' || id === '') return null;
    return this.orders.get(id) ?? this.byClientId.get(id) ?? null;
  }

  requireOrder(id) {
    const order = this.findOrder(id);
    if (!order) throw new ItemError(`order "${id}" not found`);
    return order;
  }
}

// Each restaurant's book is its TenantState's `orders`.
class OrderBook {
  constructor({ states, now = Date.now, catalog = new Catalog() }) {
    this.states = states;
    this.now = now;
    this.catalog = catalog;
    // (tenantId, order): called for each order found "PAID" after a change to
    // it (its status, or lines added to it); the server takes the stock of
    // its lines there, each line once.
    this.onPaid = null;
  }

  book(tenantId) {
    return this.states.of(tenantId).orders;
  }

  // Whether the item was applied already (a push sent again): a create, add
  // or delete by its entity type and clientId, any other change when the
  // whole item is identical.
  wasAccepted(tenantId, item) {
    const book = this.book(tenantId);
    if (ONCE_OPERATIONS.has(item.operation)) return book.accepted.has(`${item.entityType} ${item.clientId}`);
    return book.appliedItems.has(itemIdentity(item));
  }

  // Applies one pushed item; gives { serverId } (an order create's) or throws
  // ItemError. `pushedBy` is the signed-in staff member's name, `pushedById`
  // their id: an order's waiter and whose sale it counts as, unless the order
  // names who took it. `staffMember(id)` finds a member of the pusher's
  // restaurant (null for anyone else).
  apply(tenantId, { clientId, entityType, operation, payload, timestamp }, { pushedBy = null, pushedById = null, staffMember = () => null } = {}) {
    const book = this.book(tenantId);
    const key = `${entityType} ${clientId}`;
    const once = ONCE_OPERATIONS.has(operation);
    if (once && book.accepted.has(key)) return book.accepted.get(key);
    const identity = once ? null : itemIdentity({ clientId, entityType, operation, payload, timestamp });
    if (identity !== null && book.appliedItems.has(identity)) return book.appliedItems.get(identity);
    if (!isObject(payload)) throw new ItemError('"payload" must be an object');
    const handler = HANDLERS[`${entityType} ${operation}`];
    if (!handler) throw new ItemError(`unknown change "${entityType}" "${operation}"`);
    const result = handler.call(this, book, clientId, payload, { pushedBy, pushedById, staffMember }) || {};
    if (once) book.accepted.set(key, result);
    else book.appliedItems.set(identity, result);
    this.notePaid(tenantId);
    return result;
  }

  // Notes the orders that are "PAID" now (after each applied item and each
  // answered status, and by the control routes that make an order or set its
  // status).
  notePaid(tenantId) {
    const paid = this.book(tenantId).notePaid(this.now);
    if (this.onPaid) for (const order of paid) this.onPaid(tenantId, order);
  }

  // When the order (by server id) was first seen "PAID", or null.
  paidSince(tenantId, orderId) {
    return this.book(tenantId).paidAt.get(orderId) ?? null;
  }

  openOrders(tenantId) {
    return [...this.book(tenantId).orders.values()].filter((o) => OPEN_STATUSES.has(o.status));
  }

  // A paid order the kitchen has not served yet: still the kitchen's work.
  static paidInKitchen(order) {
    return order.status === 'PAID' && order.kitchenStatus !== 'SERVED';
  }

  order(tenantId, id) {
    return this.book(tenantId).findOrder(id);
  }

  // An order made on another device (a waiter's phone, the QR menu): it is on
  // the server only, with its lines and payments. Throws ItemError.
  createElsewhere(tenantId, given) {
    if (!isObject(given)) throw new ItemError('the order must be an object');
    const book = this.book(tenantId);
    const at = new Date(this.now()).toISOString();
    const payments = list(given, 'payments').map((p) => {
      if (p.refunded !== undefined && typeof p.refunded !== 'boolean') throw new ItemError('"refunded" must be true or false');
      return {
        id: newId('pay'),
        clientPaymentId: null,
        method: text(p, 'method') ?? 'CASH',
        amount: number(p, 'amount', { required: true }),
        reference: text(p, 'reference'),
        notes: text(p, 'notes'),
        paidByName: text(p, 'paidByName'),
        ...(p.refunded === true ? { refundedAt: at, refundReason: null } : {}),
      };
    });
    const tips = list(given, 'tips').map((tip) => ({
      id: newId('tip'),
      clientTipId: null,
      splits: [{ recipientId: text(tip, 'recipientId'), amount: number(tip, 'amount', { required: true }), paymentMethod: text(tip, 'paymentMethod') }],
    }));
    const items = list(given, 'items').map((i) => givenLine(i, this.catalog));
    // An order of the past (reports) gives when it was opened; read as an instant.
    const openedText = text(given, 'openedAt');
    const openedAt = openedText === null ? null : Date.parse(openedText);
    if (openedAt !== null && (!/^\d{4}-\d{2}-\d{2}T.*(Z|[+-]\d{2}:?\d{2})$/.test(openedText) || Number.isNaN(openedAt))) {
      throw new ItemError('"openedAt" must be an ISO-8601 instant with a zone');
    }
    // A delivery platform's order carries the platform and the platform's own id.
    const platformOrderId = text(given, 'platformOrderId');
    const platform = platformOrderId === null ? {} : { source: text(given, 'source', { required: true }), platformOrderId };
    const charge = { amount: number(given, 'serviceCharge'), atSubtotal: 0, deliveryFee: deliveryFeeOf(given) };
    const order = this.addOrder(book, given, {
      ...platform,
      clientOrderId: null,
      waiterId: text(given, 'waiterId'),
      waiterName: text(given, 'waiterName'),
      createdById: text(given, 'createdById'),
      cashierId: text(given, 'cashierId'),
      channel: text(given, 'channel'),
      customerId: null,
      salesChannelId: null,
      ...figuresOf(items, charge, number(given, 'discountAmount')),
      paidAmount: payments.filter((p) => !p.refundedAt).reduce((sum, p) => sum + p.amount, 0),
      tipAmount: tips.reduce((sum, tip) => sum + tip.splits[0].amount, 0),
      tips,
      items,
      payments,
      ...(openedAt === null ? {} : { openedAt: new Date(openedAt).toISOString() }),
    });
    return order;
  }

  // Several orders made elsewhere, each [tenantId, order]: all of them, or
  // (when one is refused) none, the refusal thrown.
  createAllElsewhere(pairs) {
    const made = [];
    try {
      for (const [tenantId, given] of pairs) made.push([tenantId, this.createElsewhere(tenantId, given)]);
    } catch (err) {
      for (const [tenantId, order] of made.reverse()) this.book(tenantId).remove(order);
      throw err;
    }
    return made.map(([, order]) => order);
  }

  // Stores a new order: the fields every order starts with, read from
  // `source` where the sender gives them, and `fields` for the rest.
  addOrder(book, source, fields) {
    const tableId = text(source, 'tableId');
    const order = {
      id: newId('ord'),
      tenantId: book.tenantId,
      orderNumber: String(book.nextNumber++),
      orderType: text(source, 'orderType') ?? 'DINE_IN',
      status: text(source, 'status') ?? 'OPEN',
      tableId,
      table: this.catalog.table(tableId, book.tenantId),
      guestCount: Number.isInteger(source.guestCount) ? source.guestCount : null,
      notes: text(source, 'notes'),
      tipAmount: 0,
      voidReason: null,
      openedAt: new Date(this.now()).toISOString(),
      tips: [],
      // Lines deleted one by one with a reason (DELETE /orders/{id}/items/{itemId}).
      deletedItems: [],
      ...fields,
    };
    order.kitchenStatus = KITCHEN_STAGES.includes(order.status) ? order.status : 'OPEN';
    book.add(order);
    return order;
  }

  // Closes or reopens an order as another device would; false when unknown.
  setStatus(tenantId, id, status, voidReason = null) {
    const order = this.order(tenantId, id);
    if (!order) return false;
    this.book(tenantId).setStatus(order, status, voidReason);
    return true;
  }

  // Refunds one payment, found by the server's id or the terminal's own
  // (clientPaymentId). A paid order whose kept payments no longer cover its
  // total is open again ("SERVED"), as the terminal that refunded it shows it.
  // Gives { payment, order, refunded } (refunded false: it was refunded
  // before and nothing changed), or null when the restaurant has no such payment.
  refundPayment(tenantId, paymentId, reason) {
    if (typeof paymentId !== 'string' || paymentId === '') return null;
    const book = this.book(tenantId);
    for (const order of book.orders.values()) {
      const payment = order.payments.find((p) => p.id === paymentId || p.clientPaymentId === paymentId);
      if (!payment) continue;
      if (payment.refundedAt) return { payment, order, refunded: false };
      payment.refundedAt = new Date(this.now()).toISOString();
      payment.refundReason = reason;
      order.paidAmount = Math.max(0, order.paidAmount - payment.amount);
      const kept = order.payments.filter((p) => !p.refundedAt).reduce((sum, p) => sum + p.amount, 0);
      if (order.status === 'PAID' && kept < order.totalAmount - 0.01) book.setStatus(order, 'SERVED', order.voidReason);
      return { payment, order, refunded: true };
    }
    return null;
  }

  // Closes an open order's bill as paid in cash by `user`: one "CASH"
  // payment of what remains, "PAID" (which releases its table: a paid order
  // occupies none). Gives 'freed', 'paid' for an order paid before (nothing
  // added), 'void' for a void order, or null for an order the restaurant does
  // not have.
  freeTable(tenantId, id, user) {
    const order = this.order(tenantId, id);
    if (!order) return null;
    if (order.status === 'VOID') return 'void';
    if (order.status === 'PAID') return 'paid';
    const remainder = Math.round((order.totalAmount - order.paidAmount) * 100) / 100;
    if (remainder > 0) {
      order.payments.push({
        id: newId('pay'),
        clientPaymentId: null,
        method: 'CASH',
        amount: remainder,
        reference: null,
        notes: null,
        paidByName: user.fullName,
        paidById: user.id,
      });
      order.paidAmount += remainder;
    }
    this.book(tenantId).setStatus(order, 'PAID', order.voidReason);
    this.notePaid(tenantId);
    return 'freed';
  }

  // Deletes one line of an open order, found by the server's line id only,
  // and computes the order's money again as the terminal does; the deletion
  // is recorded under "deletedItems". Gives { order, record }, 'closed' for a
  // paid or void order, or null when the order or the line is unknown (a
  // line deleted before included).
  deleteItem(tenantId, orderId, itemId, { reason, wasSent, actorName }) {
    const order = this.order(tenantId, orderId);
    if (!order) return null;
    const line = order.items.find((l) => l.id === itemId);
    if (!line) return null;
    if (!OPEN_STATUSES.has(order.status)) return 'closed';
    changeLines(order, () => {
      order.items = order.items.filter((l) => l !== line);
    });
    const record = {
      itemId: line.id,
      clientItemId: line.clientItemId,
      productName: line.productName,
      quantity: line.quantity,
      unitPrice: line.unitPrice,
      totalAmount: line.totalAmount,
      reason,
      actorName,
      wasSent,
    };
    order.deletedItems.push(record);
    // When, for the risky operations report; kept beside the record, whose
    // fields the order's readers already know.
    this.book(tenantId).deletedAt.set(record, new Date(this.now()).toISOString());
    return { order, record, line };
  }

  // Forgets an order: the server answers 404 for it from now on.
  remove(tenantId, id) {
    const order = this.order(tenantId, id);
    if (!order) return false;
    this.book(tenantId).remove(order);
    return true;
  }

  // `count` open orders of `lines` lines each from the catalog's products.
  seed(tenantId, count, lines) {
    const products = [...this.catalog.products.values()];
    if (products.length === 0) throw new ItemError('the catalog has no products');
    const tables = [...this.catalog.tables.keys()];
    const ids = [];
    for (let n = 0; n < count; n++) {
      const items = [];
      for (let i = 0; i < lines; i++) {
        const product = products[(n + i) % products.length];
        items.push({ productId: product.id, quantity: 1 + (i % 3), unitPrice: product.price ?? 1 });
      }
      const order = this.createElsewhere(tenantId, {
        tableId: tables.length > 0 ? tables[n % tables.length] : null,
        waiterName: 'Seed',
        items,
      });
      ids.push(order.id);
    }
    return ids;
  }
}

// Who took a pushed order: the waiter and cashier it names, when each is a
// member of the pusher's restaurant, else the pusher. A terminal that relays
// another terminal's order pushes it under its own sign-in, so the order
// itself says whose sale it is; a name is always the restaurant's own record
// of the member, never the pushed text, and an id of anyone else (another
// restaurant, a removed member) falls back to the pusher rather than refusing
// a sale that was made.
function takenBy(payload, { pushedBy, pushedById, staffMember }) {
  const member = (key) => (typeof payload[key] === 'string' && payload[key] !== '' ? staffMember(payload[key]) : null);
  const waiter = member('waiterId');
  const cashier = member('cashierId');
  return {
    waiter: waiter ? { id: waiter.id, name: waiter.fullName ?? null } : { id: pushedById, name: pushedBy },
    cashierId: cashier ? cashier.id : pushedById,
  };
}

// When a pushed order was opened: the terminal's own time, so that an order
// kept offline is as old on the kitchen display as it really is. A time the
// terminal's clock cannot honestly have given (later than now beyond a small
// skew, older than a day, not an instant) is replaced by the time it arrived.
const OPENED_AT_SKEW_MS = 5 * 60 * 1000;
const OPENED_AT_MAX_AGE_MS = 24 * 60 * 60 * 1000;
function pushedOpenedAt(payload, receivedMs) {
  const given = payload.openedAt;
  const received = new Date(receivedMs).toISOString();
  if (typeof given !== 'string' || !/^\d{4}-\d{2}-\d{2}T.*(Z|[+-]\d{2}:?\d{2})$/.test(given)) return received;
  const at = Date.parse(given);
  if (Number.isNaN(at) || at > receivedMs + OPENED_AT_SKEW_MS || at < receivedMs - OPENED_AT_MAX_AGE_MS) return received;
  return new Date(at).toISOString();
}

const HANDLERS = {
  'order create'(book, clientId, payload, { pushedBy, pushedById, staffMember }) {
    const items = newLines(null, pushedLines(list(payload, 'items'), this.catalog));
    // The money comes from the lines as priced here; the terminal's figures
    // only give the service charge's rate.
    const serviceCharge = { amount: number(payload, 'serviceCharge'), atSubtotal: number(payload, 'subtotal'), deliveryFee: deliveryFeeOf(payload) };
    // Still read, so that an amount that is no number refuses the order.
    for (const key of ['discountAmount', 'totalAmount']) number(payload, key);
    const { waiter, cashierId } = takenBy(payload, { pushedBy, pushedById, staffMember });
    const order = this.addOrder(book, payload, {
      clientOrderId: clientId,
      waiterId: waiter.id,
      waiterName: waiter.name,
      createdById: waiter.id,
      cashierId,
      customerId: text(payload, 'customerId'),
      salesChannelId: text(payload, 'salesChannelId'),
      ...figuresOf(items, serviceCharge),
      paidAmount: number(payload, 'paidAmount'),
      items,
      payments: [],
      openedAt: pushedOpenedAt(payload, this.now()),
    });
    return { serverId: order.id };
  },

  'order update'(book, clientId, payload) {
    const order = book.requireOrder(clientId);
    // Read whole before anything changes: a refused item leaves the order as it was.
    const changes = {};
    for (const key of ['tableId', 'notes', 'orderType', 'salesChannelId']) {
      if (key in payload) changes[key] = text(payload, key);
    }
    for (const key of ['discountAmount', 'totalAmount']) {
      if (key in payload) changes[key] = number(payload, key);
    }
    Object.assign(order, changes);
    // A moved order answers with its new table's number and floor.
    if ('tableId' in changes) order.table = this.catalog.table(changes.tableId, order.tenantId);
  },

  'order_items add'(book, clientId, payload) {
    const order = book.requireOrder(text(payload, 'orderId', { required: true }));
    // An empty list is accepted: the terminal takes deleted lines out of
    // entries it has not sent yet, and such an entry has nothing left to add.
    const added = newLines(order, pushedLines(list(payload, 'items'), this.catalog));
    changeLines(order, () => order.items.push(...added));
    // A line added to a paid order is sold too: notePaid takes its stock.
    book.statusChanged.add(order);
  },

  // Drops the lines named by their "clientItemId" or the server's own id; an
  // id the order does not hold (a line dropped before) is passed over.
  'order_items delete'(book, clientId, payload) {
    const order = book.requireOrder(text(payload, 'orderId', { required: true }));
    const ids = payload.itemIds;
    if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string' && id !== '')) {
      throw new ItemError('"itemIds" must be a list of ids');
    }
    if (!OPEN_STATUSES.has(order.status)) throw new ItemError(`order "${order.id}" is closed`);
    const dropped = new Set(ids);
    changeLines(order, () => {
      order.items = order.items.filter((l) => !dropped.has(l.id) && !(l.clientItemId !== null && dropped.has(l.clientItemId)));
    });
  },

  // The kitchen has the lines named by their "clientItemId" or the server's
  // own id: each is "SENT" from the first time a terminal says so, with the
  // time of that send ("sentAt", an instant; the time it arrived when not
  // given). An id the order does not hold (a line deleted meanwhile) is passed
  // over; a closed order is told too (a bill paid before it went to the
  // kitchen).
  'order_items update'(book, clientId, payload) {
    const order = book.requireOrder(text(payload, 'orderId', { required: true }));
    const ids = payload.itemIds;
    if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string' && id !== '')) {
      throw new ItemError('"itemIds" must be a list of ids');
    }
    if (text(payload, 'status', { required: true }) !== 'SENT') throw new ItemError('"status" must be "SENT"');
    const given = text(payload, 'sentAt');
    const at = given === null ? this.now() : Date.parse(given);
    if (given !== null && (!/^\d{4}-\d{2}-\d{2}T.*(Z|[+-]\d{2}:?\d{2})$/.test(given) || Number.isNaN(at))) {
      throw new ItemError('"sentAt" must be an ISO-8601 instant with a zone');
    }
    const named = new Set(ids);
    for (const line of order.items) {
      if (line.status === 'SENT' || !(named.has(line.id) || (line.clientItemId !== null && named.has(line.clientItemId)))) continue;
      line.status = 'SENT';
      line.sentAt = new Date(at).toISOString();
    }
  },

  'order_status update'(book, clientId, payload) {
    const order = book.requireOrder(clientId);
    const status = text(payload, 'status', { required: true });
    const voidReason = 'voidReason' in payload ? text(payload, 'voidReason') : order.voidReason;
    book.setStatus(order, status, voidReason);
  },

  'payment create'(book, clientId, payload) {
    const order = book.requireOrder(text(payload, 'orderId', { required: true }));
    const amount = number(payload, 'amount', { required: true });
    order.payments.push({
      id: newId('pay'),
      clientPaymentId: clientId,
      method: text(payload, 'method', { required: true }),
      amount,
      reference: text(payload, 'reference'),
      notes: text(payload, 'notes'),
    });
    order.paidAmount += amount;
  },

  'tip create'(book, clientId, payload) {
    const order = book.requireOrder(text(payload, 'orderId', { required: true }));
    const splits = list(payload, 'splits').map((s) => ({
      recipientId: text(s, 'recipientId', { required: true }),
      amount: number(s, 'amount', { required: true }),
      paymentMethod: text(s, 'paymentMethod'),
    }));
    order.tips.push({ id: newId('tip'), clientTipId: clientId, splits });
    order.tipAmount += splits.reduce((sum, s) => sum + s.amount, 0);
  },

  'customer create'(book, clientId, payload) {
    book.customers.set(clientId, {
      id: clientId,
      fullName: text(payload, 'fullName', { required: true }),
      phone: text(payload, 'phone') ?? '',
      email: text(payload, 'email') ?? '',
      notes: text(payload, 'notes') ?? '',
    });
  },
};

module.exports = { OrderBook, TenantBook, Catalog, ItemError, OPEN_STATUSES, KITCHEN_STAGES, ONCE_OPERATIONS };
