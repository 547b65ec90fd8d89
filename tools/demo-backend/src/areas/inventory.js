'use strict';

// The restaurant's stock (stockbook.js): items, levels, stock categories, the
// movement journal, the recipes, and the menu products a till may put under tracking.
// Everything is the token's restaurant's; unknown ids and other restaurants'
// are 404. Only the managers (OWNER, MANAGER, ADMIN, SUPER_ADMIN) read and
// write it; the low-stock list is for every signed-in member.

const { readJsonObject, HttpError } = require('../http');
const { requireRole, MANAGERS } = require('../roles');
const { refuse, wholeNumber } = require('../fields');
const { stockBookOf, MOVEMENT_TYPES } = require('../stockbook');
const { controlTenant } = require('../seed');

const MOVEMENT_LIMIT_MAX = 200;

function routes({ states, menu, now, emitToTenant }) {
  const bookOf = (auth) => stockBookOf(states, menu, auth.tenant.id, now);
  const managed = (handler) => ({
    auth: true,
    handler: async (context) => {
      requireRole(context.auth, MANAGERS);
      return handler(context);
    },
  });
  return {
    'GET /inventory/stock': managed(({ auth }) => [200, { data: bookOf(auth).list() }]),
    'GET /inventory/stock/low-stock': {
      auth: true,
      handler: ({ auth }) => [200, { data: bookOf(auth).low() }],
    },
    'GET /inventory/stock/categories': managed(({ auth }) => [200, { data: bookOf(auth).categoryList() }]),
    'POST /inventory/stock/categories': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      return [201, { data: bookOf(auth).createCategory(body) }];
    }),
    'PATCH /inventory/stock/categories/:id': managed(async ({ req, auth, params }) => {
      const body = await readJsonObject(req);
      return [200, { data: bookOf(auth).updateCategory(params.id, body) }];
    }),
    'DELETE /inventory/stock/categories/:id': managed(({ auth, params }) => [200, { data: bookOf(auth).deleteCategory(params.id) }]),
    'PATCH /inventory/stock/config/:productId': managed(async ({ req, auth, params }) => {
      const body = await readJsonObject(req);
      return [200, { data: bookOf(auth).configure(params.productId, body) }];
    }),
    'POST /inventory/stock/products': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      return [201, { data: bookOf(auth).createProduct(body) }];
    }),
    'GET /inventory/stock/movements': managed(({ auth, url }) => {
      const query = url.searchParams;
      const type = query.get('type');
      if (type !== null && !MOVEMENT_TYPES.includes(type)) refuse('type', `must be one of ${MOVEMENT_TYPES.join(', ')}`);
      const limitText = query.get('limit');
      const limit = limitText === null ? MOVEMENT_LIMIT_MAX : /^\d+$/.test(limitText) ? Number(limitText) : NaN;
      wholeNumber({ limit }, 'limit', { min: 1, max: MOVEMENT_LIMIT_MAX });
      return [200, { data: bookOf(auth).movements({ type, limit }) }];
    }),
    'POST /inventory/stock/movements': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      const tenantId = auth.tenant.id;
      const { movement, crossed, item } = bookOf(auth).record(body, auth.user.id);
      if (crossed) {
        emitToTenant(tenantId, 'inventory.low', {
          productId: item.id,
          name: item.name,
          currentStock: item.stockQuantity,
          reorderPoint: item.reorderPoint,
          unit: item.unit,
        });
      }
      return [201, { data: movement }];
    }),
    'GET /inventory/recipes': managed(({ auth }) => [200, { data: bookOf(auth).recipeList() }]),
    'POST /inventory/recipes': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      return [201, { data: bookOf(auth).createRecipe(body) }];
    }),
    'PATCH /inventory/recipes/:id': managed(async ({ req, auth, params }) => {
      const body = await readJsonObject(req);
      return [200, { data: bookOf(auth).updateRecipe(params.id, body) }];
    }),
    'DELETE /inventory/recipes/:id': managed(({ auth, params }) => [200, { data: bookOf(auth).deleteRecipe(params.id) }]),
    // The menu's products as the tills' stock picker reads them (combos left out).
    'GET /menu/products': managed(({ auth }) => {
      const tenantId = auth.tenant.id;
      const products = [...menu.catalogOf(tenantId).products.values()]
        .filter((p) => !p.deletedAt)
        .map((p) => {
          const out = menu.productOut(tenantId, p);
          const category = menu.catalogOf(tenantId).categories.get(p.categoryId);
          return { ...out, trackStock: p.trackStock === true, category: category && !category.deletedAt ? { id: category.id, name: category.name } : null };
        });
      return [200, { data: products }];
    }),
  };
}

// POST /control/inventory/seed {"tenantId"?, "items", "movements", "categories"}:
// adds generated stock-only items, categories and movements to a restaurant's
// stock (tests and benchmarks).
function controlRoutes({ states, menu, now }) {
  return {
    'POST /control/inventory/seed': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const items = wholeNumber(body, 'items', { min: 0, max: 100000, fallback: 0 });
        const movements = wholeNumber(body, 'movements', { min: 0, max: 1000000, fallback: 0 });
        const categories = wholeNumber(body, 'categories', { min: 0, max: 1000, fallback: 0 });
        const book = stockBookOf(states, menu, controlTenant(body.tenantId), now);
        return [200, { data: book.seedGenerated({ items, movements, categories }) }];
      },
    },
  };
}

module.exports = { name: 'inventory', routes, controlRoutes };
