'use strict';

// Refunds of recorded payments and the staff list the tips' recipient picker
// reads. The restaurant is always the token's.

const { HttpError, readJsonObject } = require('../http');
const { optionalText } = require('../fields');

function routes({ orderBook }) {
  return {
    'POST /payments/:id/refund': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        const reason = optionalText(await readJsonObject(req), 'reason') ?? '';
        const payment = orderBook.refundPayment(auth.tenant.id, params.id, reason);
        if (!payment) throw new HttpError(404, 'Payment not found');
        return [200, { data: structuredClone(payment) }];
      },
    },

    'GET /hr/employees': {
      auth: true,
      handler: ({ auth }) => [
        200,
        {
          data: auth.tenant.users.map((u) => ({
            id: u.id,
            fullName: u.fullName,
            email: u.email,
            role: u.role,
            isActive: u.isActive !== false,
          })),
        },
      ],
    },
  };
}

module.exports = { name: 'payments', routes };
