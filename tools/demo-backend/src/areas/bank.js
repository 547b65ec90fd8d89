'use strict';

// The online bank payment as the restaurant's server offers it: the terminal
// starts a payment for an order and gets the address of the bank's page, then
// asks for its status. The demo stands in for the bank too: its page is served
// here, without a token (a browser opens it), and its two buttons pay or
// decline. A transaction id is a random UUID, so only the one who was given
// the page can press them.

const crypto = require('node:crypto');
const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText } = require('../fields');

const PAGE_PATH = '/integrations/payments/pashabank/demo/';

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function sendHtml(res, status, html) {
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(html),
    'Cache-Control': 'no-store',
  });
  res.end(html);
  return status;
}

function page(title, body) {
  return `<!doctype html><html lang="az"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>`
    + '<style>body{font-family:sans-serif;max-width:28rem;margin:3rem auto;text-align:center}'
    + 'button{font-size:1.1rem;padding:.7rem 1.6rem;margin:.5rem}</style></head>'
    + `<body><h1>${escapeHtml(title)}</h1>${body}</body></html>`;
}

function initiateBody(body) {
  const orderId = requiredText(body, 'orderId');
  const { orderNumber, amount, currency } = body;
  if (typeof orderNumber !== 'string') refuse('orderNumber', 'must be a string');
  if (!Number.isSafeInteger(amount) || amount <= 0) refuse('amount', 'must be a whole number of minor units above 0');
  if (currency !== 'AZN') refuse('currency', 'must be "AZN"');
  return { orderId, orderNumber, amount, currency };
}

// `links.base` is the server's own address ("http://127.0.0.1:<port>/api/v1"),
// known once it listens.
function routes({ links, now }) {
  // By transaction id, not by restaurant: the bank's page (no token) finds a
  // payment by its id alone. Each payment names its restaurant.
  const payments = new Map();

  function pendingPayment(params) {
    const payment = payments.get(params.tx);
    if (!payment) throw new HttpError(404, 'Payment not found');
    return payment;
  }

  function decide(status) {
    return {
      raw: true,
      handler: ({ res, params }) => {
        const payment = pendingPayment(params);
        if (payment.status !== 'PENDING') {
          return sendHtml(res, 409, page('PashaBank', `<p>Bu ödəniş artıq bağlanıb: ${escapeHtml(payment.status)}</p>`));
        }
        payment.status = status;
        payment.decidedAt = new Date(now()).toISOString();
        const text = status === 'SUCCESS' ? 'Ödəniş təsdiqləndi.' : 'Ödəniş rədd edildi.';
        return sendHtml(res, 200, page('PashaBank', `<p>${text}</p><p>Bu səhifəni bağlaya bilərsiniz.</p>`));
      },
    };
  }

  return {
    'POST /integrations/payments/PASHABANK/initiate': {
      auth: true,
      handler: async ({ req, auth }) => {
        // The tenant is the token's; a "tenantId" in the body is not trusted.
        const order = initiateBody(await readJsonObject(req));
        const transactionId = crypto.randomUUID();
        payments.set(transactionId, {
          transactionId,
          tenantId: auth.tenant.id,
          ...order,
          status: 'PENDING',
          createdAt: new Date(now()).toISOString(),
        });
        return [200, { success: true, transactionId, paymentUrl: `${links.base}${PAGE_PATH}${transactionId}` }];
      },
    },

    'GET /integrations/payments/pashabank/status/:tx': {
      auth: true,
      handler: ({ auth, url, params }) => {
        const asked = url.searchParams.get('tenantId');
        if (asked !== null && asked !== auth.tenant.id) throw new HttpError(403, 'Another restaurant\'s payment');
        const payment = payments.get(params.tx);
        if (!payment || payment.tenantId !== auth.tenant.id) throw new HttpError(404, 'Payment not found');
        return [200, { transactionId: payment.transactionId, status: payment.status, amount: payment.amount }];
      },
    },

    [`GET ${PAGE_PATH}:tx`]: {
      raw: true,
      handler: ({ res, params }) => {
        const payment = pendingPayment(params);
        const amount = (payment.amount / 100).toFixed(2);
        const tx = encodeURIComponent(payment.transactionId);
        const body = payment.status !== 'PENDING'
          ? `<p>Bu ödəniş artıq bağlanıb: ${escapeHtml(payment.status)}</p>`
          : `<p>Sifariş #${escapeHtml(payment.orderNumber)}</p><p><strong>${amount} ₼</strong></p>`
            + `<form method="post" action="${tx}/pay"><button>Ödə</button></form>`
            + `<form method="post" action="${tx}/decline"><button>Rədd et</button></form>`;
        return sendHtml(res, 200, page('PashaBank (demo)', body));
      },
    },

    [`POST ${PAGE_PATH}:tx/pay`]: decide('SUCCESS'),
    [`POST ${PAGE_PATH}:tx/decline`]: decide('FAILED'),
  };
}

module.exports = { name: 'bank', routes };
