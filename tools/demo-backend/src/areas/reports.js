'use strict';

// The sales reports of a period and of one day, as the server computes them
// from the order book, and the list of risky operations (deleted lines).
//
// Bounds without a zone ("2024-03-05T09:00:00.000") are the restaurant's wall
// clock, read in its time zone (VELMORA_DEMO_TZ, "Asia/Baku" by default), never
// in this process's. An order counts by when it was opened, both bounds
// included. Money is summed in whole qəpik: each order's total, discount and
// price-inclusive VAT rounded once, as on its receipt. Revenue is the PAID
// orders' totals (service charge in, tips out) less their refunded payments
// that were not paid again.
// A void order is VOID or CANCELLED. Staff are counted by the member who
// pushed the order's create.

const { HttpError, readJsonObject } = require('../http');
const { requiredList } = require('../fields');
const { controlTenant } = require('../seed');

const REPORT_READERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER'];
// Who sees the risky operations (and, on the terminal, the profit).
const RISK_READERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN'];
const OPEN = new Set(['OPEN', 'PREPARING', 'READY', 'SERVED']);
const VOID = new Set(['VOID', 'CANCELLED']);
const MAX_TOP = 100;

function timeZone() {
  return process.env.VELMORA_DEMO_TZ || 'Asia/Baku';
}

function requireReader(auth, allowed) {
  if (!allowed.includes(auth.user.role)) throw new HttpError(403, 'Your role may not read reports');
}

const formatters = new Map();
function formatterOf(zone) {
  if (!formatters.has(zone)) {
    formatters.set(zone, new Intl.DateTimeFormat('en-GB', {
      timeZone: zone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit',
    }));
  }
  return formatters.get(zone);
}

// The wall clock of the zone at an instant: { year, month, day, hour, minute, second }.
function wallAt(ms, zone) {
  const parts = {};
  for (const { type, value } of formatterOf(zone).formatToParts(new Date(ms))) parts[type] = Number(value);
  return parts;
}

function offsetAt(ms, zone) {
  const w = wallAt(ms, zone);
  const asUtc = Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute, w.second);
  return asUtc - (ms - (((ms % 1000) + 1000) % 1000));
}

// The instant at which the zone's clock reads the given wall time.
function instantOf({ year, month, day, hour = 0, minute = 0, second = 0, ms = 0 }, zone) {
  const guess = Date.UTC(year, month - 1, day, hour, minute, second, ms);
  let at = guess - offsetAt(guess, zone);
  at = guess - offsetAt(at, zone);
  return at;
}

const WALL = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?$/;
const ZONED = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})$/;

function validDay(year, month, day) {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

// A bound of the query: a wall-clock time of the restaurant, or an instant
// with its zone. A bound that is absent, repeated or unreadable is a 400.
function boundOf(url, name) {
  const values = url.searchParams.getAll(name);
  if (values.length !== 1) throw new HttpError(400, `"${name}" must be given once`);
  const text = values[0];
  if (ZONED.test(text)) {
    const at = Date.parse(text);
    if (!Number.isNaN(at)) return at;
  }
  const m = WALL.exec(text);
  if (m) {
    const [year, month, day, hour, minute, second] = m.slice(1, 7).map((v) => Number(v ?? 0));
    const ms = Number(((m[7] ?? '') + '000').slice(0, 3));
    if (validDay(year, month, day) && hour < 24 && minute < 60 && second < 60) {
      return instantOf({ year, month, day, hour, minute, second, ms }, timeZone());
    }
  }
  throw new HttpError(400, `"${name}" must be an ISO-8601 date and time`);
}

function periodOf(url) {
  const from = boundOf(url, 'from');
  const to = boundOf(url, 'to');
  if (from > to) throw new HttpError(400, '"from" must not be after "to"');
  return { from, to };
}

// A day "YYYY-MM-DD" of the restaurant as [start, next day's start); a day
// after today (the restaurant's) is a 400.
function dayOf(text, now) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const [year, month, day] = m ? m.slice(1).map(Number) : [];
  if (!m || !validDay(year, month, day)) throw new HttpError(400, 'The date must be YYYY-MM-DD');
  const zone = timeZone();
  const today = wallAt(now, zone);
  const key = (y, mo, d) => y * 10000 + mo * 100 + d;
  if (key(year, month, day) > key(today.year, today.month, today.day)) throw new HttpError(400, 'The date is in the future');
  const next = new Date(Date.UTC(year, month - 1, day + 1));
  return {
    from: instantOf({ year, month, day }, zone),
    to: instantOf({ year: next.getUTCFullYear(), month: next.getUTCMonth() + 1, day: next.getUTCDate() }, zone) - 1,
  };
}

const qepik = (amount) => Math.round((Number(amount) || 0) * 100);
const manat = (q) => q / 100;

// One order's figures in qəpik, each rounded once. A refund lowers the
// revenue only as far as the payments kept leave the total unpaid: money
// refunded and then paid again (an order reopened by its refund) is sold once.
function orderMoney(order) {
  const refunded = order.payments.filter((p) => p.refundedAt).reduce((sum, p) => sum + qepik(p.amount), 0);
  const kept = order.payments.filter((p) => !p.refundedAt).reduce((sum, p) => sum + qepik(p.amount), 0);
  const total = qepik(order.totalAmount);
  const refunds = Math.min(refunded, Math.max(0, total - kept));
  return { total, revenue: total - refunds, discount: qepik(order.discountAmount), vat: qepik(order.vatAmount), refunds };
}

function ordersIn(book, { from, to }) {
  const within = [];
  for (const order of book.orders.values()) {
    const opened = Date.parse(order.openedAt);
    if (opened >= from && opened <= to) within.push(order);
  }
  return within;
}

const paidOf = (orders) => orders.filter((o) => o.status === 'PAID');

function summaryOf(orders) {
  let paid = 0;
  let voided = 0;
  let open = 0;
  let revenue = 0;
  let discount = 0;
  let vat = 0;
  for (const order of orders) {
    if (order.status === 'PAID') {
      const money = orderMoney(order);
      paid += 1;
      revenue += money.revenue;
      discount += money.discount;
      vat += money.vat;
    } else if (VOID.has(order.status)) voided += 1;
    else if (OPEN.has(order.status)) open += 1;
  }
  return {
    totalOrders: paid + voided + open,
    paidOrders: paid,
    voidOrders: voided,
    openOrders: open,
    totalRevenue: manat(revenue),
    avgTicket: paid > 0 ? manat(Math.round(revenue / paid)) : 0,
    totalDiscount: manat(discount),
    totalVat: manat(vat),
  };
}

// The payments kept (not refunded) of the paid orders, by method, largest first.
function paymentsOf(orders) {
  const byMethod = new Map();
  for (const order of paidOf(orders)) {
    for (const payment of order.payments) {
      if (payment.refundedAt) continue;
      const entry = byMethod.get(payment.method) ?? { method: payment.method, count: 0, amount: 0 };
      entry.count += 1;
      entry.amount += qepik(payment.amount);
      byMethod.set(payment.method, entry);
    }
  }
  return [...byMethod.values()].sort((a, b) => b.amount - a.amount || a.method.localeCompare(b.method)).map((e) => ({ ...e, amount: manat(e.amount) }));
}

// The lines of the paid orders by product, by revenue (the lines' totals
// after their own discounts), largest first.
function topProductsOf(orders, limit) {
  const byProduct = new Map();
  for (const order of paidOf(orders)) {
    for (const line of order.items) {
      const entry = byProduct.get(line.productId) ?? { productId: line.productId, name: line.productName, quantity: 0, revenue: 0 };
      entry.quantity += line.quantity;
      entry.revenue += qepik(line.totalAmount);
      byProduct.set(line.productId, entry);
    }
  }
  return [...byProduct.values()]
    .sort((a, b) => b.revenue - a.revenue || a.name.localeCompare(b.name))
    .slice(0, limit)
    .map((e) => ({ ...e, quantity: Math.round(e.quantity * 1000) / 1000, revenue: manat(e.revenue) }));
}

function orderTypesOf(orders) {
  const byType = new Map();
  for (const order of paidOf(orders)) {
    const channel = order.channel ?? null;
    const key = `${order.orderType} ${channel ?? ''}`;
    const entry = byType.get(key) ?? { type: order.orderType, channel, count: 0, amount: 0 };
    entry.count += 1;
    entry.amount += orderMoney(order).revenue;
    byType.set(key, entry);
  }
  return [...byType.values()].sort((a, b) => b.amount - a.amount).map((e) => ({ ...e, amount: manat(e.amount) }));
}

// Total length of intervals ([start, end] in ms), time covered by several of
// them counted once.
function coveredMs(intervals) {
  let total = 0;
  let start = null;
  let end = null;
  for (const [s, e] of [...intervals].sort((a, b) => a[0] - b[0])) {
    if (end !== null && s <= end) {
      end = Math.max(end, e);
      continue;
    }
    if (end !== null) total += end - start;
    [start, end] = [s, e];
  }
  return end === null ? total : total + end - start;
}

// Minutes of the sessions inside the period. A member signed in on two
// terminals at once (or with a session never closed) is present once, not
// twice: overlapping sessions are merged before they are summed.
function presenceOf(sessions, userId, { from, to }, now) {
  const intervals = [];
  let online = false;
  let firstLoginAt = null;
  let lastLogoutAt = null;
  for (const session of sessions) {
    if (session.userId !== userId) continue;
    const login = Date.parse(session.loginAt);
    const logout = session.logoutAt === null ? now : Date.parse(session.logoutAt);
    if (session.logoutAt === null) online = true;
    const start = Math.max(login, from);
    const end = Math.min(logout, to);
    if (end <= start) continue;
    intervals.push([start, end]);
    if (firstLoginAt === null || login < Date.parse(firstLoginAt)) firstLoginAt = session.loginAt;
    if (session.logoutAt !== null && (lastLogoutAt === null || logout > Date.parse(lastLogoutAt))) lastLogoutAt = session.logoutAt;
  }
  return { activeMinutes: Math.floor(coveredMs(intervals) / 60000), currentlyOnline: online, firstLoginAt, lastLogoutAt };
}

function staffOf(orders, tenant, sessions, period, now) {
  const rows = [];
  for (const user of tenant.users) {
    const own = paidOf(orders).filter((o) => o.createdById === user.id);
    const presence = presenceOf(sessions, user.id, period, now);
    if (own.length === 0 && presence.activeMinutes === 0 && !presence.currentlyOnline) continue;
    const revenue = own.reduce((sum, o) => sum + orderMoney(o).revenue, 0);
    rows.push({
      id: user.id,
      fullName: user.fullName ?? null,
      email: user.email ?? null,
      role: user.role,
      ordersCount: own.length,
      totalRevenue: manat(revenue),
      avgTicket: own.length > 0 ? manat(Math.round(revenue / own.length)) : 0,
      ...presence,
    });
  }
  return rows.sort((a, b) => b.totalRevenue - a.totalRevenue);
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"'/]/g, (c) => `&#${c.charCodeAt(0)};`);
}

function sendHtml(res, status, html) {
  res.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': Buffer.byteLength(html), 'Cache-Control': 'no-store' });
  res.end(html);
  return status;
}

// The A4 page: the restaurant's name, the figures, the best sellers and the
// payments; every name from the data escaped. The terminal puts its note
// after the first rule.
function printPage(tenant, summary, products, payments) {
  const money = (amount) => `${amount.toFixed(2)} ₼`;
  const rows = (list, cells) => list.map((e) => `<tr>${cells(e).map((c) => `<td>${escapeHtml(c)}</td>`).join('')}</tr>`).join('');
  return '<!doctype html><html lang="az"><head><meta charset="utf-8">'
    + `<title>${escapeHtml(tenant.name)}</title></head><body>`
    + `<h1>${escapeHtml(tenant.name)}</h1><hr class="rule">`
    + '<h2>Xülasə</h2><table>'
    + rows([
      ['Dövriyyə', money(summary.totalRevenue)],
      ['Sifariş', `${summary.paidOrders}/${summary.totalOrders}`],
      ['Ləğv', String(summary.voidOrders)],
      ['Açıq qalan', String(summary.openOrders)],
    ], (e) => e)
    + '</table><h2>Top məhsullar</h2><table>'
    + rows(products, (p) => [p.name, String(p.quantity), money(p.revenue)])
    + '</table><h2>Ödəniş üsulları</h2><table>'
    + rows(payments, (p) => [p.method, String(p.count), money(p.amount)])
    + '</table></body></html>';
}

function limitOf(url) {
  const values = url.searchParams.getAll('limit');
  if (values.length === 0) return 5;
  if (values.length > 1 || !/^\d+$/.test(values[0]) || Number(values[0]) < 1 || Number(values[0]) > MAX_TOP) {
    throw new HttpError(400, `"limit" must be a whole number from 1 to ${MAX_TOP}`);
  }
  return Number(values[0]);
}

// The lines deleted in the period, and the extra
// rows a test added, newest first.
function riskyRowsOf(state, { from, to }) {
  const rows = [];
  for (const order of state.orders.orders.values()) {
    for (const deleted of order.deletedItems ?? []) {
      const createdAt = state.orders.deletedAt.get(deleted) ?? order.openedAt;
      const at = Date.parse(createdAt);
      if (!(at >= from && at <= to)) continue;
      rows.push({
        type: 'ITEM_DELETE',
        createdAt,
        orderId: order.id,
        orderNumber: order.orderNumber,
        productName: deleted.productName,
        quantity: deleted.quantity,
        totalAmount: deleted.totalAmount,
        reason: deleted.reason,
        actorName: deleted.actorName,
      });
    }
  }
  for (const extra of state.riskyOperations ?? []) {
    const at = extra !== null && typeof extra === 'object' ? Date.parse(extra.createdAt) : NaN;
    if (Number.isNaN(at) || (at >= from && at <= to)) rows.push(structuredClone(extra));
  }
  const when = (row) => (row !== null && typeof row === 'object' ? Date.parse(row.createdAt) || 0 : 0);
  return rows.sort((a, b) => when(b) - when(a));
}

function routes({ states, store, orderBook, now }) {
  function context(auth, allowed) {
    requireReader(auth, allowed);
    orderBook.notePaid(auth.tenant.id);
    return states.of(auth.tenant.id);
  }
  const sessionsOf = (tenantId) => store.staffSessions.filter((s) => s.tenantId === tenantId);

  return {
    'GET /reports/dashboard': {
      auth: true,
      handler: ({ url, auth }) => {
        const state = context(auth, REPORT_READERS);
        return [200, { data: summaryOf(ordersIn(state.orders, periodOf(url))) }];
      },
    },
    'GET /reports/top-products': {
      auth: true,
      handler: ({ url, auth }) => {
        const state = context(auth, REPORT_READERS);
        const limit = limitOf(url);
        return [200, { data: topProductsOf(ordersIn(state.orders, periodOf(url)), limit) }];
      },
    },
    'GET /reports/payment-breakdown': {
      auth: true,
      handler: ({ url, auth }) => {
        const state = context(auth, REPORT_READERS);
        return [200, { data: paymentsOf(ordersIn(state.orders, periodOf(url))) }];
      },
    },
    'GET /reports/staff-performance': {
      auth: true,
      handler: ({ url, auth }) => {
        const state = context(auth, REPORT_READERS);
        const period = periodOf(url);
        return [200, { data: staffOf(ordersIn(state.orders, period), auth.tenant, sessionsOf(auth.tenant.id), period, now()) }];
      },
    },
    'GET /reports/z-report/:date': {
      auth: true,
      handler: ({ auth, params }) => {
        const state = context(auth, REPORT_READERS);
        const day = dayOf(params.date, now());
        const orders = ordersIn(state.orders, day);
        return [200, {
          data: {
            date: params.date,
            generatedAt: new Date(now()).toISOString(),
            summary: summaryOf(orders),
            paymentBreakdown: paymentsOf(orders),
            orderTypes: orderTypesOf(orders),
          },
        }];
      },
    },
    'GET /reports/print': {
      auth: true,
      raw: true,
      handler: ({ res, url, auth }) => {
        const state = context(auth, REPORT_READERS);
        const orders = ordersIn(state.orders, periodOf(url));
        return sendHtml(res, 200, printPage(auth.tenant, summaryOf(orders), topProductsOf(orders, 5), paymentsOf(orders)));
      },
    },
    'GET /orders/item-deletions': {
      auth: true,
      handler: ({ url, auth }) => {
        const state = context(auth, RISK_READERS);
        return [200, { data: riskyRowsOf(state, periodOf(url)) }];
      },
    },
  };
}

function controlRoutes({ states }) {
  return {
    // Adds rows to the risky operations list as they are (price or name
    // changes, or rows of any shape a test needs).
    'POST /control/risky': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const state = states.of(controlTenant(body.tenantId));
        state.riskyOperations = [...(state.riskyOperations ?? []), ...requiredList(body, 'rows')];
        return [200, { data: { count: state.riskyOperations.length } }];
      },
    },
  };
}

module.exports = { name: 'reports', routes, controlRoutes, instantOf, wallAt };
