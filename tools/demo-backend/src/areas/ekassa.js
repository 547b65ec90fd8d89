'use strict';

// The fiscal receipt records of paid orders. The demo stands in for the
// fiscal service: an order's record appears, already "sent" with its fiscal
// id, once the order has been "PAID" for `delayMs`; until then the order's
// record answers 404, as a real submission takes a moment.
//
// A record the fiscal service refused is "failed"; a retry makes it "pending"
// and, `delayMs` later, "sent" with its one fiscal id. Retrying a "pending" or
// "sent" record answers it unchanged, so two retries at once submit it once.
// The listing and the retry are the owners' (owner, admin, super admin); a
// record by its order is read by every role but the kitchen, for the receipt.

const crypto = require('node:crypto');
const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalText, refuse } = require('../fields');
const { requireRole, SETTINGS_WRITERS } = require('../roles');
const { controlTenant } = require('../seed');

const DEFAULT_DELAY_MS = 1000;
const MAX_LIMIT = 500;
const TAXPAYER_ID = '1400000001';
const STATUSES = new Set(['sent', 'pending', 'failed']);

function newFiscalId(orderNumber) {
  return `DEMO${String(orderNumber).padStart(6, '0')}${crypto.randomBytes(3).toString('hex').toUpperCase()}`;
}

function qrUrlOf(fiscalId) {
  return `https://fiscal.demo.velmora.test/check/${fiscalId}`;
}

// A record as answered: without the demo's own bookkeeping.
function wire(record) {
  const { pendingSince, ...shown } = record;
  return structuredClone(shown);
}

function requireReceiptReader(auth) {
  if (auth.user.role === 'KITCHEN') throw new HttpError(403, 'Your role may not do this');
}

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
    const fiscalId = newFiscalId(order.orderNumber);
    const qrUrl = qrUrlOf(fiscalId);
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

  // A retried record is sent once the fiscal service had its moment.
  function settle(record) {
    if (record.status !== 'pending' || record.pendingSince === undefined) return record;
    if (now() - record.pendingSince < delayMs) return record;
    delete record.pendingSince;
    record.status = 'sent';
    record.fiscalId = newFiscalId(record.order.orderNumber);
    record.qrUrl = qrUrlOf(record.fiscalId);
    record.qrPayload = record.qrUrl;
    record.taxpayerId = TAXPAYER_ID;
    record.errorMessage = null;
    record.submittedAt = new Date(now()).toISOString();
    return record;
  }

  // Every record due by now, newest first.
  function allRecords(tenantId) {
    const book = orderBook.book(tenantId);
    const records = [...book.orders.values()].map((order) => recordOf(tenantId, order)).filter(Boolean);
    for (const record of records) settle(record);
    return records.reverse();
  }

  return {
    'GET /integrations/ekassa/order/:orderId': {
      auth: true,
      handler: ({ auth, params }) => {
        requireReceiptReader(auth);
        const tenantId = auth.tenant.id;
        const order = orderBook.order(tenantId, params.orderId);
        const record = order ? recordOf(tenantId, order) : null;
        if (!record) throw new HttpError(404, 'No fiscal receipt for this order yet');
        return [200, { data: wire(settle(record)) }];
      },
    },

    'GET /integrations/ekassa/receipts': {
      auth: true,
      handler: ({ auth, url }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const limit = wholeNumber(url, 'limit', 50, { min: 1, max: MAX_LIMIT });
        const offset = wholeNumber(url, 'offset', 0, { min: 0, max: Number.MAX_SAFE_INTEGER });
        const status = url.searchParams.get('status');
        if (status !== null && !STATUSES.has(status)) throw new HttpError(400, '"status" must be sent, pending or failed');
        const matching = allRecords(auth.tenant.id).filter((r) => status === null || r.status === status);
        return [200, { items: matching.slice(offset, offset + limit).map(wire), total: matching.length }];
      },
    },

    'POST /integrations/ekassa/retry/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, SETTINGS_WRITERS);
        allRecords(auth.tenant.id);
        const record = [...tenantRecords(auth.tenant.id).values()].find((r) => r.id === params.id);
        if (!record) throw new HttpError(404, 'Fiscal receipt not found');
        if (record.status === 'failed') {
          record.retryCount += 1;
          record.status = 'pending';
          record.pendingSince = now();
        }
        return [200, { data: wire(settle(record)) }];
      },
    },
  };
}

// POST /control/ekassa/{orderId} {"status": "failed" | "pending", "errorMessage"?,
// "tenantId"?}: the order's record as the fiscal service left it; a pending
// one made here stays pending until retried.
function controlRoutes({ orderBook, states, now }) {
  return {
    'POST /control/ekassa/:orderId': {
      handler: async ({ req, params }) => {
        const body = await readJsonObject(req);
        const tenantId = controlTenant(body.tenantId);
        const status = requiredText(body, 'status');
        if (status !== 'failed' && status !== 'pending') refuse('status', 'must be failed or pending');
        const errorMessage = optionalText(body, 'errorMessage') ?? null;
        const order = orderBook.order(tenantId, params.orderId);
        if (!order) throw new HttpError(404, 'Order not found');
        const createdAt = new Date(now()).toISOString();
        const record = {
          id: `ekr_${crypto.randomUUID()}`,
          tenantId,
          orderId: order.id,
          adapter: 'mock',
          status,
          fiscalId: null,
          qrPayload: null,
          qrUrl: null,
          taxpayerId: null,
          totalAmount: order.totalAmount,
          submittedAt: status === 'failed' ? createdAt : null,
          errorMessage: status === 'failed' ? errorMessage ?? 'Fiscal service refused the receipt' : null,
          retryCount: 0,
          createdAt,
          order: { orderNumber: order.orderNumber },
        };
        states.of(tenantId).fiscalRecords.set(order.id, record);
        return [200, { data: wire(record) }];
      },
    },
  };
}

module.exports = { name: 'ekassa', routes, controlRoutes };
