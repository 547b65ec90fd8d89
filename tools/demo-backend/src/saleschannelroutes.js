'use strict';

// The restaurant's sales channels (delivery platforms, phone orders), kept per
// tenant and seeded on first use. The terminal's selling screen lists the
// active ones; its settings list all of them and create, change and delete.

const { HttpError, readJsonObject } = require('./http');

const SEED_CHANNELS = [
  { name: 'Telefon sifarişi', requiresAddress: true, isActive: true },
  { name: 'Çatdırılma platforması', requiresAddress: false, isActive: true },
  { name: 'Korporativ', requiresAddress: false, isActive: false },
];

function optionalBool(body, key) {
  const value = body[key];
  if (value === undefined) return undefined;
  if (typeof value !== 'boolean') throw new HttpError(400, `"${key}" must be true or false`);
  return value;
}

function channelName(body, { required }) {
  const value = body.name;
  if (value === undefined && !required) return undefined;
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, '"name" is required');
  return value.trim();
}

function buildSalesChannelRoutes() {
  const channels = new Map(); // tenantId -> [channel]
  let lastId = 0;

  function tenantChannels(tenantId) {
    if (!channels.has(tenantId)) {
      channels.set(
        tenantId,
        SEED_CHANNELS.map((seed, index) => ({ id: `sch_${++lastId}`, ...seed, sortOrder: index + 1 })),
      );
    }
    return channels.get(tenantId);
  }

  function channelOf(tenantId, id) {
    const channel = tenantChannels(tenantId).find((c) => c.id === id);
    if (!channel) throw new HttpError(404, 'Sales channel not found');
    return channel;
  }

  return {
    'GET /menu/sales-channels': {
      auth: true,
      handler: ({ auth, url }) => {
        const all = url.searchParams.get('includeInactive') === '1';
        const listed = tenantChannels(auth.tenant.id)
          .filter((c) => all || c.isActive)
          .sort((a, b) => a.sortOrder - b.sortOrder);
        return [200, { data: structuredClone(listed) }];
      },
    },

    'POST /menu/sales-channels': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const mine = tenantChannels(auth.tenant.id);
        const channel = {
          id: `sch_${++lastId}`,
          name: channelName(body, { required: true }),
          requiresAddress: optionalBool(body, 'requiresAddress') ?? false,
          isActive: true,
          sortOrder: mine.reduce((top, c) => Math.max(top, c.sortOrder), 0) + 1,
        };
        mine.push(channel);
        return [201, { data: structuredClone(channel) }];
      },
    },

    'PATCH /menu/sales-channels/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        const body = await readJsonObject(req);
        const channel = channelOf(auth.tenant.id, params.id);
        // Everything is checked before anything changes.
        const name = channelName(body, { required: false });
        const requiresAddress = optionalBool(body, 'requiresAddress');
        const isActive = optionalBool(body, 'isActive');
        if (name !== undefined) channel.name = name;
        if (requiresAddress !== undefined) channel.requiresAddress = requiresAddress;
        if (isActive !== undefined) channel.isActive = isActive;
        return [200, { data: structuredClone(channel) }];
      },
    },

    'DELETE /menu/sales-channels/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        const mine = tenantChannels(auth.tenant.id);
        const channel = channelOf(auth.tenant.id, params.id);
        mine.splice(mine.indexOf(channel), 1);
        return [200, { data: { id: channel.id, deleted: true } }];
      },
    },
  };
}

module.exports = { buildSalesChannelRoutes };
