'use strict';

// Refunds of recorded payments, by managers only. The restaurant is always the token's.

const { HttpError, readJsonObject } = require('../http');
const { optionalText } = require('../fields');
const { MANAGERS, requireRole } = require('../roles');

function routes({ orderBook }) {
  return {
    'POST /payments/:id/refund': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, MANAGERS);
        const reason = optionalText(await readJsonObject(req), 'reason') ?? '';
        const payment = orderBook.refundPayment(auth.tenant.id, params.id, reason);
        if (!payment) throw new HttpError(404, 'Payment not found');
        return [200, { data: structuredClone(payment) }];
      },
    },
  };
}

module.exports = { name: 'payments', routes };
