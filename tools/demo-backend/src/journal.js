'use strict';

// The restaurant's audit journal: who did what, when, from where. Entries are
// frozen and only ever appended; nothing changes or removes one. An entry's
// "changes" hold only the fields allowed for its kind of record, so no PIN,
// password, token, card or request body ever reaches the journal.

const crypto = require('node:crypto');

const MAX_USER_AGENT = 200;

// The fields of a record an entry may show, by entity type.
const ALLOWED_CHANGES = {
  order: ['status', 'orderType', 'tableId', 'notes', 'voidReason', 'totalAmount', 'discountAmount', 'salesChannelId'],
  order_item: ['orderId', 'productName', 'quantity', 'reason', 'wasSent'],
  payment: ['orderId', 'method', 'amount', 'status', 'reason'],
  auth: [],
  expense: ['categoryId', 'amount', 'paymentMethod', 'affectsCash', 'expenseDate'],
  expense_category: ['name', 'color'],
};

function allowedChanges(entityType, source) {
  const keys = ALLOWED_CHANGES[entityType] || [];
  if (source === null || typeof source !== 'object' || Array.isArray(source)) return null;
  const changes = {};
  for (const key of keys) {
    const value = source[key];
    if (value === null || ['string', 'number', 'boolean'].includes(typeof value)) {
      if (key in source) changes[key] = value;
    }
  }
  return Object.keys(changes).length > 0 ? changes : null;
}

// Where a request came from: the socket's address (never a header the
// client writes) and its user agent, cut to MAX_USER_AGENT characters.
function originOf(req) {
  const agent = req && typeof req.headers['user-agent'] === 'string' ? req.headers['user-agent'] : null;
  return {
    ipAddress: (req && req.socket && req.socket.remoteAddress) || null,
    userAgent: agent === null ? null : Array.from(agent).slice(0, MAX_USER_AGENT).join(''),
  };
}

// Appends one entry to the tenant's journal and gives it. `actor` is the
// signed-in member ({ id, email }) or null when nobody is known.
function recordAudit(states, { tenantId, actor, req, action, entityType, entityId = null, changes = null, at }) {
  const entry = Object.freeze({
    id: `aud_${crypto.randomUUID()}`,
    tenantId,
    actorId: actor ? actor.id : null,
    actorEmail: actor && actor.email ? actor.email : null,
    action,
    entityType,
    entityId,
    changes: changes === null ? null : Object.freeze(allowedChanges(entityType, changes)),
    ...originOf(req),
    createdAt: new Date(at).toISOString(),
  });
  states.of(tenantId).audit.push(entry);
  return entry;
}

module.exports = { recordAudit, allowedChanges, ALLOWED_CHANGES, MAX_USER_AGENT };
