'use strict';

// The menu the tills edit (catalog.js): categories and products created,
// changed and deleted, and the pictures uploaded for them (uploads.js). Every
// write is the token's restaurant's; ids of another restaurant or unknown ids
// are 404. Managers and cashiers write; the kitchen and the managers set a
// product's "stopLimit" alone (0 to 100000, or null for none), and the kitchen
// reads its stop list.
// Control: POST /control/menu/seed {"count", "tenantId"?} adds that many plain
// products at once (0 to 100000; the demo restaurant unless named).

const { readJsonObject, HttpError } = require('../http');
const { wholeNumber } = require('../fields');
const { controlTenant } = require('../seed');
const { requireRole, CATALOG_WRITERS, MANAGERS } = require('../roles');
const { Catalog } = require('../catalog');
const { Uploads } = require('../uploads');

const STORED_PICTURE_PATH = '/storage/files/';

// Who may set a product's stop limit alone (a body of only "stopLimit").
const STOP_LIMIT_KEEPERS = ['KITCHEN', ...MANAGERS];

function onlyStopLimit(body) {
  const keys = Object.keys(body);
  return keys.length === 1 && keys[0] === 'stopLimit';
}

function routes({ menu, states, links, now }) {
  const catalog = new Catalog({ menu, now, states });
  const uploads = new Uploads();
  const tenantOf = (auth) => auth.tenant.id;
  return {
    'GET /menu/categories': {
      auth: true,
      handler: ({ auth }) => [200, { data: catalog.listCategories(tenantOf(auth)) }],
    },
    'GET /menu/products/stop-list': {
      auth: true,
      handler: ({ auth, url }) => {
        const query = url.searchParams;
        const filter = { search: query.get('search'), categoryId: query.get('categoryId'), kitchenId: query.get('kitchenId') };
        return [200, { data: catalog.stopList(tenantOf(auth), filter) }];
      },
    },
    'POST /menu/categories': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, CATALOG_WRITERS);
        const body = await readJsonObject(req);
        return [201, { data: catalog.createCategory(tenantOf(auth), body) }];
      },
    },
    'PATCH /menu/categories/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, CATALOG_WRITERS);
        const body = await readJsonObject(req);
        return [200, { data: catalog.updateCategory(tenantOf(auth), params.id, body) }];
      },
    },
    'DELETE /menu/categories/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, CATALOG_WRITERS);
        return [200, { data: catalog.deleteCategory(tenantOf(auth), params.id) }];
      },
    },
    // Combos stay an upsert by their own id ("isCombo": true); everything else
    // is a new plain product. DELETE takes both.
    'POST /menu/products': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        requireRole(auth, CATALOG_WRITERS);
        if (body.isCombo === true) return [201, { data: menu.addCombo(tenantOf(auth), body) }];
        return [201, { data: catalog.createProduct(tenantOf(auth), body) }];
      },
    },
    'PATCH /menu/products/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        const body = await readJsonObject(req);
        requireRole(auth, onlyStopLimit(body) ? STOP_LIMIT_KEEPERS : CATALOG_WRITERS);
        return [200, { data: catalog.updateProduct(tenantOf(auth), params.id, body) }];
      },
    },
    'DELETE /menu/products/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, CATALOG_WRITERS);
        if (menu.comboOf(tenantOf(auth), params.id)) return [200, { data: menu.deleteCombo(tenantOf(auth), params.id) }];
        return [200, { data: catalog.deleteProduct(tenantOf(auth), params.id) }];
      },
    },
    'POST /storage/upload': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, CATALOG_WRITERS);
        const name = await uploads.take(req);
        if (!links.base) throw new HttpError(500, 'The server does not know its address yet');
        return [201, { data: { url: `${links.base}${STORED_PICTURE_PATH}${name}` } }];
      },
    },
    // Public, like a storage bucket's address.
    'GET /storage/files/:name': {
      raw: true,
      handler: ({ res, params }) => {
        if (!uploads.send(res, params.name)) throw new HttpError(404, 'Not found');
        return 200;
      },
    },
  };
}

function controlRoutes({ menu, now }) {
  const catalog = new Catalog({ menu, now });
  return {
    'POST /control/menu/seed': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const count = wholeNumber(body, 'count', { min: 0, max: 100000 });
        return [200, { data: { ids: catalog.seedProducts(controlTenant(body.tenantId), count) } }];
      },
    },
  };
}

module.exports = { name: 'catalog', routes, controlRoutes };
