'use strict';

// Refunds of recorded payments and the staff list the tips' recipient picker
// reads. The restaurant is always the token's.

const { HttpError, readJsonObject } = require('./http');

function reasonOf(body) {
  const { reason } = body;
  if (reason === undefined || reason === null) return '';
  if (typeof reason !== 'string') throw new HttpError(400, '"reason" must be a string');
  return reason;
}

function buildPaymentRoutes({ orderBook }) {
  return {
    'POST /payments/:id/refund': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        const reason = reasonOf(await readJsonObject(req));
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

module.exports = { buildPaymentRoutes };
