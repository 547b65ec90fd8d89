'use strict';

// What the managers read of the restaurant's day: every terminal's print
// events since a given moment, and the day's figures from the order book.
// Only the four managing roles; the restaurant is always the token's.

const { HttpError } = require('../http');
const { MANAGERS, requireRole } = require('../roles');

const MAX_EVENTS = 500;
// An instant with a date, a time and a zone ("Z" or an offset).
const ISO_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})$/;

// A query value given once; null when absent, a 400 when repeated.
function single(url, name) {
  const values = url.searchParams.getAll(name);
  if (values.length > 1) throw new HttpError(400, `"${name}" is given more than once`);
  return values.length === 1 ? values[0] : null;
}

function fromOf(url) {
  const text = single(url, 'from');
  if (text === null || !ISO_INSTANT.test(text)) throw new HttpError(400, '"from" must be an ISO-8601 date and time');
  const at = Date.parse(text);
  if (Number.isNaN(at)) throw new HttpError(400, '"from" must be an ISO-8601 date and time');
  return at;
}

function limitOf(url) {
  const text = single(url, 'limit');
  if (text === null) return MAX_EVENTS;
  if (!/^\d+$/.test(text)) throw new HttpError(400, `"limit" must be a whole number from 1 to ${MAX_EVENTS}`);
  const limit = Number(text);
  if (limit < 1 || limit > MAX_EVENTS) throw new HttpError(400, `"limit" must be a whole number from 1 to ${MAX_EVENTS}`);
  return limit;
}

// The day around `at` in the server's time zone (the restaurant's).
function dayAround(at) {
  const start = new Date(at);
  start.setHours(0, 0, 0, 0);
  const end = new Date(start);
  end.setDate(end.getDate() + 1);
  return { start: start.getTime(), end: end.getTime() };
}

const cents = (amount) => Math.round(amount * 100) / 100;

// The day's figures: orders paid during the day (when the server first saw
// them "PAID"), their payments kept by method, voided orders opened during
// the day, payments refunded during the day. The demo keeps no expenses.
// A sale counts what was not given back: a refund that reopened its order
// took the order out of the sales, one that left the order paid lowers its
// sale (as far as no later payment made it good), so the profit does not
// take the refunds off a second time.
function dayFigures(book, { start, end }) {
  const within = (ms) => ms !== null && ms !== undefined && ms >= start && ms < end;
  const counts = { paidOrders: 0, voidOrders: 0 };
  const metrics = { sales: 0, averageCheck: 0, cashPaid: 0, cardPaid: 0, discountTotal: 0, refundsTotal: 0, expensesTotal: 0, grossProfit: 0 };
  for (const order of book.orders.values()) {
    if (order.status === 'PAID' && within(book.paidAt.get(order.id))) {
      counts.paidOrders += 1;
      let kept = 0;
      let refunded = 0;
      for (const payment of order.payments) {
        if (payment.refundedAt) {
          refunded += payment.amount;
          continue;
        }
        kept += payment.amount;
        if (payment.method === 'CASH') metrics.cashPaid += payment.amount;
        else if (payment.method === 'CARD') metrics.cardPaid += payment.amount;
      }
      metrics.sales += order.totalAmount - Math.min(refunded, Math.max(0, order.totalAmount - kept));
      metrics.discountTotal += order.discountAmount ?? 0;
    }
    if ((order.status === 'VOID' || order.status === 'CANCELLED') && within(Date.parse(order.openedAt))) counts.voidOrders += 1;
    for (const payment of order.payments) {
      if (payment.refundedAt && within(Date.parse(payment.refundedAt))) metrics.refundsTotal += payment.amount;
    }
  }
  metrics.averageCheck = counts.paidOrders > 0 ? metrics.sales / counts.paidOrders : 0;
  metrics.grossProfit = metrics.sales - metrics.expensesTotal;
  for (const key of Object.keys(metrics)) metrics[key] = cents(metrics[key]);
  return { counts, metrics };
}

function routes({ states, orderBook, now }) {
  return {
    'GET /print-events': {
      auth: true,
      handler: ({ url, auth }) => {
        requireRole(auth, MANAGERS);
        const from = fromOf(url);
        const limit = limitOf(url);
        const events = states
          .of(auth.tenant.id)
          .printEvents.filter((event) => Date.parse(event.createdAt) >= from)
          .reverse()
          .slice(0, limit);
        return [200, { data: events }];
      },
    },

    'GET /manager/dashboard/overview': {
      auth: true,
      handler: ({ url, auth }) => {
        requireRole(auth, MANAGERS);
        const period = single(url, 'period');
        if (period !== 'today') throw new HttpError(400, '"period" must be "today"');
        // Orders closed through the control routes count from this moment on.
        orderBook.notePaid(auth.tenant.id);
        const day = dayAround(now());
        const figures = dayFigures(states.of(auth.tenant.id).orders, day);
        return [200, { data: { period, from: new Date(day.start).toISOString(), to: new Date(day.end).toISOString(), ...figures } }];
      },
    },
  };
}

module.exports = { name: 'manager reports', routes };
