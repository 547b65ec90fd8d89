'use strict';

// The print settings the terminals of one restaurant share: which terminal
// prints the orders waiters send from their handhelds (none: the local
// network's master does), and each terminal's printer set-up, kept per device
// id so that every terminal can see which printers the others use.

const { HttpError, readJsonObject } = require('./http');

function deviceChoice(body) {
  if (!Object.hasOwn(body, 'deviceId')) throw new HttpError(400, '"deviceId" is required');
  const { deviceId } = body;
  if (deviceId !== null && typeof deviceId !== 'string') {
    throw new HttpError(400, '"deviceId" must be a string or null');
  }
  return deviceId;
}

function printConfig(body) {
  const { deviceId, deviceName, config } = body;
  if (typeof deviceId !== 'string' || deviceId.trim() === '') throw new HttpError(400, '"deviceId" is required');
  if (deviceName !== undefined && deviceName !== null && typeof deviceName !== 'string') {
    throw new HttpError(400, '"deviceName" must be a string');
  }
  if (config === null || typeof config !== 'object' || Array.isArray(config)) {
    throw new HttpError(400, '"config" must be an object');
  }
  return { deviceId, deviceName: deviceName ?? null, config };
}

function buildPrintConfigRoutes({ now = Date.now } = {}) {
  const chosen = new Map(); // tenantId -> device id of the waiter-printer terminal
  const configs = new Map(); // tenantId -> Map(deviceId -> record), first upload first

  function tenantConfigs(tenantId) {
    if (!configs.has(tenantId)) configs.set(tenantId, new Map());
    return configs.get(tenantId);
  }

  return {
    'GET /tenants/me/waiter-printer-device': {
      auth: true,
      handler: ({ auth }) => [200, { deviceId: chosen.get(auth.tenant.id) ?? null }],
    },

    'PATCH /tenants/me/waiter-printer-device': {
      auth: true,
      handler: async ({ req, auth }) => {
        const deviceId = deviceChoice(await readJsonObject(req));
        if (deviceId === null) chosen.delete(auth.tenant.id);
        else chosen.set(auth.tenant.id, deviceId);
        return [200, { deviceId }];
      },
    },

    'PUT /print-configs/mine': {
      auth: true,
      handler: async ({ req, auth }) => {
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

module.exports = { buildPrintConfigRoutes };
