'use strict';

// The master data the terminals pull ("/sync/pull": menu and tables) and what
// they add to it: tables and the category order (menu.js keeps them; combos and
// the edited menu come through areas/catalog.js).
// The control route adds a product whose price a terminal cannot read.

const { HttpError, readJsonObject } = require('../http');
const { TABLE_FREERS } = require('../roles');
const { requiredText } = require('../fields');

function routes({ menu }) {
  return {
    'GET /sync/pull': {
      auth: true,
      handler: ({ auth }) => [200, { data: menu.pull(auth.tenant.id) }],
    },
    'POST /tables': {
      auth: true,
      handler: async ({ req, auth }) => [201, { data: menu.addTable(auth.tenant.id, await readJsonObject(req)) }],
    },
    // A stuck table's status set by hand: whoever may free a table (by role
    // or grant) may set it.
    'PATCH /tables/:id/status': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        if (!TABLE_FREERS.includes(auth.user.role) && auth.user.canFreeTable !== true) {
          throw new HttpError(403, 'Your role may not change table statuses');
        }
        const table = menu.setTableStatus(auth.tenant.id, params.id, await readJsonObject(req));
        if (!table) throw new HttpError(404, 'Table not found');
        return [200, { data: table }];
      },
    },
    'POST /menu/categories/reorder': {
      auth: true,
      handler: async ({ req, auth }) => [200, { data: menu.reorderCategories(auth.tenant.id, await readJsonObject(req)) }],
    },
  };
}

// POST /control/malformed-product {"id"?}: the next pulls of the seeded
// menu's restaurant list a product whose price cannot be read.
function controlRoutes({ menu }) {
  return {
    'POST /control/malformed-product': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        if (body.id !== undefined) requiredText(body, 'id', { blankAllowed: true, expected: 'a non-empty text' });
        return [200, { data: menu.insertMalformedProduct(menu.menu.tenantId, body.id) }];
      },
    },
  };
}

module.exports = { name: 'menu', routes, controlRoutes };
