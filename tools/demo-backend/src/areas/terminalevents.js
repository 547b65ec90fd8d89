'use strict';

// What the terminals report of themselves: the print events (what was
// printed where, kept per restaurant) and alerts (problems a terminal ran
// into, written to the log; nothing reads them but tests).

const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalText } = require('../fields');

// Older alerts are dropped past this many.
const MAX_ALERTS = 1000;
const ALERT_TYPES = new Set(['sync_error', 'order_error', 'payment_error', 'blocked']);
// Print events kept per restaurant; older ones are dropped past this many.
const MAX_PRINT_EVENTS = 1000;
const PRINT_EVENT_REQUIRED = ['deviceId', 'deviceName', 'station', 'printerTarget', 'trigger', 'docType'];
const PRINT_EVENT_OPTIONAL = ['orderId', 'orderNumber'];

function routes({ store, states, log, now }) {
  return {
    'POST /print-events': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const known = new Set([...PRINT_EVENT_REQUIRED, ...PRINT_EVENT_OPTIONAL]);
        const unknown = Object.keys(body).filter((key) => !known.has(key));
        if (unknown.length > 0) throw new HttpError(400, `Unknown key "${unknown[0]}"`);
        const event = {};
        for (const key of PRINT_EVENT_REQUIRED) event[key] = requiredText(body, key, { strict: true });
        for (const key of PRINT_EVENT_OPTIONAL) {
          const value = optionalText(body, key);
          if (value !== undefined) event[key] = value;
        }
        const stored = { id: ++store.printEventCount, ...event, createdAt: new Date(now()).toISOString() };
        const list = states.of(auth.tenant.id).printEvents;
        list.push(stored);
        if (list.length > MAX_PRINT_EVENTS) list.shift();
        return [201, { data: { id: stored.id, createdAt: stored.createdAt } }];
      },
    },

    'POST /alerts/pos-event': {
      auth: true,
      handler: async ({ req, auth }) => {
        const body = await readJsonObject(req);
        const type = requiredText(body, 'type', { strict: true });
        if (!ALERT_TYPES.has(type)) throw new HttpError(400, `Unknown alert type "${type}"`);
        const alert = {
          id: ++store.alertCount,
          tenantId: auth.tenant.id,
          userId: auth.user.id,
          type,
          message: optionalText(body, 'message') ?? '',
          device: optionalText(body, 'device') ?? '',
          user: optionalText(body, 'user') ?? '',
          details: optionalText(body, 'details') ?? '',
          receivedAt: new Date().toISOString(),
        };
        store.alerts.push(alert);
        if (store.alerts.length > MAX_ALERTS) store.alerts.shift();
        log(`alert ${alert.type} from ${alert.device || 'unknown device'}: ${alert.message}`);
        return [201, { data: { id: alert.id, type: alert.type, receivedAt: alert.receivedAt } }];
      },
    },
  };
}

module.exports = { name: 'terminal events', routes };
