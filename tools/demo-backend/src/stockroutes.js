'use strict';

// The stock list behind the terminal's low-stock warnings: a few seeded stock
// items per restaurant, of which those at or under their reorder point are
// "low". Read-only.

const DEMO_STOCK = [
  { id: 'stk_milk', name: 'Süd', unit: 'l', stockQuantity: 2.5, reorderPoint: 5 },
  { id: 'stk_sugar', name: 'Şəkər', unit: 'kg', stockQuantity: 12, reorderPoint: 4 },
  { id: 'stk_coffee', name: 'Qəhvə dənəsi', unit: 'kg', stockQuantity: 1, reorderPoint: 1 },
  { id: 'stk_rice', name: 'Düyü', unit: 'kg', stockQuantity: 20, reorderPoint: 8 },
  { id: 'stk_lemon', name: 'Limon', unit: 'pcs', stockQuantity: 0, reorderPoint: 10 },
];

class StockBook {
  constructor(seed = DEMO_STOCK) {
    this.seed = seed;
    this.books = new Map(); // tenantId -> stock items
  }

  items(tenantId) {
    if (!this.books.has(tenantId)) this.books.set(tenantId, structuredClone(this.seed));
    return this.books.get(tenantId);
  }

  low(tenantId) {
    return this.items(tenantId).filter((item) => item.stockQuantity <= item.reorderPoint);
  }
}

function buildStockRoutes({ stock }) {
  return {
    'GET /inventory/stock/low-stock': {
      auth: true,
      handler: ({ auth }) => [200, { data: structuredClone(stock.low(auth.tenant.id)) }],
    },
  };
}

module.exports = { StockBook, buildStockRoutes, DEMO_STOCK };
