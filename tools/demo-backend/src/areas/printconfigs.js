'use strict';

// The print settings the terminals of one restaurant share: which terminal
// prints the orders waiters send from their handhelds (none: the local
// network's master does), and each terminal's printer set-up, kept per device
// id so that every terminal can see which printers the others use.

const { readJsonObject } = require('../http');
const { refuse, requiredText, optionalText, requiredObject } = require('../fields');
const { PRINT_SETTINGS_WRITERS, requireRole } = require('../roles');

// The waiter-printer terminal: the field must be there, a device id or null.
function deviceChoice(body) {
  if (!Object.hasOwn(body, 'deviceId')) refuse('deviceId', 'is required');
  return optionalText(body, 'deviceId', { expected: 'a string or null' }) ?? null;
}

function printConfig(body) {
  const deviceId = requiredText(body, 'deviceId');
  const deviceName = optionalText(body, 'deviceName') ?? null;
  const config = requiredObject(body, 'config');
  return { deviceId, deviceName, config };
}

function routes({ states, now }) {
  function tenantConfigs(tenantId) {
    return states.of(tenantId).printConfigs;
  }

  return {
    'GET /tenants/me/waiter-printer-device': {
      auth: true,
      handler: ({ auth }) => [200, { deviceId: states.of(auth.tenant.id).waiterPrinterDevice }],
    },

    'PATCH /tenants/me/waiter-printer-device': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, PRINT_SETTINGS_WRITERS);
        const deviceId = deviceChoice(await readJsonObject(req));
        states.of(auth.tenant.id).waiterPrinterDevice = deviceId;
        return [200, { deviceId }];
      },
    },

    'PUT /print-configs/mine': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, PRINT_SETTINGS_WRITERS);
        const upload = printConfig(await readJsonObject(req));
        const mine = tenantConfigs(auth.tenant.id);
        const record = { ...upload, updatedAt: new Date(now()).toISOString() };
        mine.set(upload.deviceId, record);
        return [200, { data: structuredClone(record) }];
      },
    },

    'GET /print-configs': {
      auth: true,
      handler: ({ auth }) => [200, { data: structuredClone([...tenantConfigs(auth.tenant.id).values()]) }],
    },
  };
}

module.exports = { name: 'print configs', routes };
