'use strict';

// The fiscal receipt records of paid orders. The demo stands in for the
// fiscal service: an order's record appears, already "sent" with its fiscal
// id, once the order has been "PAID" for `delayMs`; until then the order's
// record answers 404, as a real submission takes a moment.

const crypto = require('node:crypto');
const { HttpError } = require('../http');

const DEFAULT_DELAY_MS = 1000;
const MAX_LIMIT = 500;
const TAXPAYER_ID = '1400000001';

function wholeNumber(url, name, fallback, { min, max }) {
  const raw = url.searchParams.get(name);
  if (raw === null) return fallback;
  const value = Number(raw);
  if (!/^\d+$/.test(raw) || value < min || value > max) {
    throw new HttpError(400, `"${name}" must be a whole number from ${min} to ${max}`);
  }
  return value;
}

// `ekassaDelayMs`: how long an order is "PAID" before its record appears.
function routes({ orderBook, states, now, ekassaDelayMs: delayMs = DEFAULT_DELAY_MS }) {
  function tenantRecords(tenantId) {
    return states.of(tenantId).fiscalRecords;
  }

  // The order's record, made once the order has been paid long enough.
  function recordOf(tenantId, order) {
    const mine = tenantRecords(tenantId);
    if (mine.has(order.id)) return mine.get(order.id);
    const paidAt = orderBook.paidSince(tenantId, order.id);
    if (paidAt === null || now() - paidAt < delayMs) return null;
    const issuedAt = new Date(paidAt + delayMs).toISOString();
    const fiscalId = `DEMO${order.orderNumber.padStart(6, '0')}${crypto.randomBytes(3).toString('hex').toUpperCase()}`;
    const qrUrl = `https://fiscal.demo.velmora.test/check/${fiscalId}`;
    const record = {
      id: `ekr_${crypto.randomUUID()}`,
      tenantId,
      orderId: order.id,
      adapter: 'mock',
      status: 'sent',
      fiscalId,
      qrPayload: qrUrl,
      qrUrl,
      taxpayerId: TAXPAYER_ID,
      totalAmount: order.totalAmount,
      submittedAt: issuedAt,
      errorMessage: null,
      retryCount: 0,
      createdAt: issuedAt,
      order: { orderNumber: order.orderNumber },
    };
    mine.set(order.id, record);
    return record;
  }

  // Every record due by now, in the order the orders were made.
  function allRecords(tenantId) {
    const book = orderBook.book(tenantId);
    return [...book.orders.values()].map((order) => recordOf(tenantId, order)).filter(Boolean);
  }

  return {
    'GET /integrations/ekassa/order/:orderId': {
      auth: true,
      handler: ({ auth, params }) => {
        const tenantId = auth.tenant.id;
        const order = orderBook.order(tenantId, params.orderId);
        const record = order ? recordOf(tenantId, order) : null;
        if (!record) throw new HttpError(404, 'No fiscal receipt for this order yet');
        return [200, { data: structuredClone(record) }];
      },
    },

    'GET /integrations/ekassa/receipts': {
      auth: true,
      handler: ({ auth, url }) => {
        const limit = wholeNumber(url, 'limit', 50, { min: 1, max: MAX_LIMIT });
        const offset = wholeNumber(url, 'offset', 0, { min: 0, max: Number.MAX_SAFE_INTEGER });
        const status = url.searchParams.get('status');
        const matching = allRecords(auth.tenant.id).filter((r) => status === null || r.status === status);
        return [200, { items: structuredClone(matching.slice(offset, offset + limit)), total: matching.length }];
      },
    },

    'POST /integrations/ekassa/retry/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        allRecords(auth.tenant.id);
        const record = [...tenantRecords(auth.tenant.id).values()].find((r) => r.id === params.id);
        if (!record) throw new HttpError(404, 'Fiscal receipt not found');
        record.retryCount += 1;
        record.status = 'sent';
        record.errorMessage = null;
        record.submittedAt = new Date(now()).toISOString();
        return [200, { data: structuredClone(record) }];
      },
    },
  };
}

module.exports = { name: 'ekassa', routes };
