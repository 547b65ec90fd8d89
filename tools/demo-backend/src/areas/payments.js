'use strict';

// Refunds of recorded payments, by managers only. The restaurant is always the token's.

const { HttpError, readJsonObject } = require('../http');
const { optionalText } = require('../fields');
const { MANAGERS, requireRole } = require('../roles');
const { recordAudit } = require('../journal');

function routes({ orderBook, states, now }) {
  // The payments whose refund is journalled: a refund asked again is not a second one.
  const journalled = new WeakSet();
  return {
    'POST /payments/:id/refund': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, MANAGERS);
        const reason = optionalText(await readJsonObject(req), 'reason') ?? '';
        const payment = orderBook.refundPayment(auth.tenant.id, params.id, reason);
        if (!payment) throw new HttpError(404, 'Payment not found');
        if (!journalled.has(payment)) {
          journalled.add(payment);
          recordAudit(states, {
            tenantId: auth.tenant.id,
            actor: auth.user,
            req,
            action: 'UPDATE',
            entityType: 'payment',
            entityId: payment.id,
            changes: { status: 'REFUNDED', amount: payment.amount, reason: payment.refundReason },
            at: now(),
          });
        }
        return [200, { data: structuredClone(payment) }];
      },
    },
  };
}

module.exports = { name: 'payments', routes };
