'use strict';

// The control routes of the realtime socket (realtime.js); `realtime()` gives
// the attached realtime object (it is attached after the routes are built).
//   POST /control/realtime/emit {"event", "payload"? | "args"?, "tenantId"?}
//     emits to the tenant's "/realtime" sockets (the demo restaurant unless
//     named): "payload" as the one argument, or "args" as the list of them.
//   POST /control/realtime/drop  closes every socket connection at once.
//   GET /control/pid  the process id, so a test can freeze the server
//     (SIGSTOP) and see a client notice the silence.

const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalList } = require('../fields');
const { controlTenant } = require('../seed');

// Names the client library reserves for itself; emitting them would confuse it.
const RESERVED_EVENTS = new Set(['connect', 'connect_error', 'disconnect', 'disconnecting', 'newListener', 'removeListener']);

function controlRoutes({ realtime }) {
  return {
    'POST /control/realtime/emit': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const event = requiredText(body, 'event', { blankAllowed: true });
        if (RESERVED_EVENTS.has(event)) throw new HttpError(400, `"${event}" is a reserved event name`);
        const given = optionalList(body, 'args');
        if (given !== undefined && body.payload !== undefined) throw new HttpError(400, 'give "payload" or "args", not both');
        const args = given ?? ('payload' in body ? [body.payload] : []);
        const reached = await realtime().emitArgsToTenant(controlTenant(body.tenantId), event, args);
        return [200, { data: { reached } }];
      },
    },
    'POST /control/realtime/drop': {
      handler: () => [200, { data: { dropped: realtime().dropAll() } }],
    },
    'GET /control/pid': {
      handler: () => [200, { data: { pid: process.pid } }],
    },
  };
}

module.exports = { name: 'realtime', controlRoutes };
