'use strict';

// The product modifiers the managers keep at the tills (modifiers.js): listed,
// created, changed and deleted, each the token's restaurant's; ids of another
// restaurant or unknown ids are 404. Only the managers (OWNER, MANAGER, ADMIN,
// SUPER_ADMIN) may, also to read the list.

const { readJsonObject } = require('../http');
const { requireRole, MANAGERS } = require('../roles');

function routes({ menu }) {
  const modifiers = menu.modifiers;
  const tenantOf = (auth) => auth.tenant.id;
  return {
    'GET /menu/modifiers': {
      auth: true,
      handler: ({ auth }) => {
        requireRole(auth, MANAGERS);
        return [200, { data: modifiers.list(tenantOf(auth)) }];
      },
    },
    'POST /menu/modifiers': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, MANAGERS);
        const body = await readJsonObject(req);
        return [201, { data: modifiers.create(tenantOf(auth), body) }];
      },
    },
    'PATCH /menu/modifiers/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, MANAGERS);
        const body = await readJsonObject(req);
        return [200, { data: modifiers.update(tenantOf(auth), params.id, body) }];
      },
    },
    'DELETE /menu/modifiers/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, MANAGERS);
        return [200, { data: modifiers.remove(tenantOf(auth), params.id) }];
      },
    },
  };
}

module.exports = { name: 'modifiers', routes };
