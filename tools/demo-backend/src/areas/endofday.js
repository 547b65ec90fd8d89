'use strict';

// The hour at which the restaurant's business day ends, kept per restaurant;
// only its owners and administrators change it.

const { readJsonObject } = require('../http');
const { wholeNumber } = require('../fields');
const { SETTINGS_WRITERS, requireRole } = require('../roles');

function routes({ states }) {
  const answer = (tenantId) => [200, { data: { hour: states.of(tenantId).endOfDayHour } }];
  return {
    'GET /tenants/me/eod': {
      auth: true,
      handler: ({ auth }) => answer(auth.tenant.id),
    },

    'PATCH /tenants/me/eod': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const body = await readJsonObject(req);
        states.of(auth.tenant.id).endOfDayHour = wholeNumber(body, 'hour', { min: 0, max: 23 });
        return answer(auth.tenant.id);
      },
    },
  };
}

module.exports = { name: 'end of day', routes };
