'use strict';

// The stock list behind the terminal's low-stock warnings: the stock items each
// restaurant starts with (seed.js), of which those at or under their reorder
// point are "low". Read-only.

function routes({ states }) {
  return {
    'GET /inventory/stock/low-stock': {
      auth: true,
      handler: ({ auth }) => {
        const low = states.of(auth.tenant.id).stock.filter((item) => item.stockQuantity <= item.reorderPoint);
        return [200, { data: structuredClone(low) }];
      },
    },
  };
}

module.exports = { name: 'inventory', routes };
