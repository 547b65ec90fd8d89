'use strict';

// Refunds of recorded payments, by managers only. The restaurant is always the token's.
// A payment is refunded once: asked again it is a 409 (the very request
// repeated under the same "Idempotency-Key", by a terminal that lost the
// answer, gets the first answer from idempotency.js). A paid order left
// without the money for its total is open again and announced as
// "order.updated".

const { HttpError, readJsonObject } = require('../http');
const { optionalText } = require('../fields');
const { MANAGERS, requireRole } = require('../roles');
const { recordAudit } = require('../journal');

function routes({ orderBook, states, emitToTenant, now }) {
  return {
    'POST /payments/:id/refund': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, MANAGERS);
        const reason = optionalText(await readJsonObject(req), 'reason') ?? '';
        const tenantId = auth.tenant.id;
        const outcome = orderBook.refundPayment(tenantId, params.id, reason);
        if (!outcome) throw new HttpError(404, 'Payment not found');
        const { payment, order, refunded } = outcome;
        if (!refunded) throw new HttpError(409, 'The payment is refunded already');
        const answer = { data: structuredClone(payment) };
        recordAudit(states, {
          tenantId,
          actor: auth.user,
          req,
          action: 'UPDATE',
          entityType: 'payment',
          entityId: payment.id,
          changes: { status: 'REFUNDED', amount: payment.amount, reason: payment.refundReason },
          at: now(),
        });
        emitToTenant(tenantId, 'order.updated', { orderId: order.id, orderNumber: order.orderNumber, status: order.status });
        return [200, answer];
      },
    },
  };
}

module.exports = { name: 'payments', routes };
