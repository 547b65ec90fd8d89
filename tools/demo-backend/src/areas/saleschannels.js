'use strict';

// The restaurant's sales channels (delivery platforms, phone orders), kept per
// tenant and seeded on first use (their ids are numbered across restaurants).
// The terminal's selling screen lists the active ones; its settings list all
// of them and create, change and delete (owners and administrators only).

const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalBoolean } = require('../fields');
const { DEMO_SALES_CHANNELS } = require('../seed');
const { SETTINGS_WRITERS, requireRole } = require('../roles');

function channelName(body, { required }) {
  if (body.name === undefined && !required) return undefined;
  return requiredText(body, 'name').trim();
}

function routes({ states }) {
  let lastId = 0;

  function tenantChannels(tenantId) {
    const state = states.of(tenantId);
    if (state.salesChannels === null) {
      state.salesChannels = DEMO_SALES_CHANNELS.map((seed, index) => ({ id: `sch_${++lastId}`, ...seed, sortOrder: index + 1 }));
    }
    return state.salesChannels;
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
        requireRole(auth, SETTINGS_WRITERS);
        const body = await readJsonObject(req);
        const mine = tenantChannels(auth.tenant.id);
        const name = channelName(body, { required: true });
        const requiresAddress = optionalBoolean(body, 'requiresAddress') ?? false;
        const isActive = optionalBoolean(body, 'isActive') ?? true;
        const channel = {
          id: `sch_${++lastId}`,
          name,
          requiresAddress,
          isActive,
          sortOrder: mine.reduce((top, c) => Math.max(top, c.sortOrder), 0) + 1,
        };
        mine.push(channel);
        return [201, { data: structuredClone(channel) }];
      },
    },

    'PATCH /menu/sales-channels/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const body = await readJsonObject(req);
        const channel = channelOf(auth.tenant.id, params.id);
        // Everything is checked before anything changes.
        const name = channelName(body, { required: false });
        const requiresAddress = optionalBoolean(body, 'requiresAddress');
        const isActive = optionalBoolean(body, 'isActive');
        if (name !== undefined) channel.name = name;
        if (requiresAddress !== undefined) channel.requiresAddress = requiresAddress;
        if (isActive !== undefined) channel.isActive = isActive;
        return [200, { data: structuredClone(channel) }];
      },
    },

    'DELETE /menu/sales-channels/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const mine = tenantChannels(auth.tenant.id);
        const channel = channelOf(auth.tenant.id, params.id);
        mine.splice(mine.indexOf(channel), 1);
        return [200, { data: { id: channel.id, deleted: true } }];
      },
    },
  };
}

module.exports = { name: 'sales channels', routes };
