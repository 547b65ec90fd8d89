'use strict';

// The restaurant's notification bot: WhatsApp messages to one phone about
// important operations (a test, an order voided with a reason). The demo
// stands in for the message service: a message it "sends" is recorded,
// without the key, for the control routes; a used-up quota refuses it.
// The settings are the owners' (owner, admin, super admin); the key is never
// answered whole.

const { readJsonObject } = require('../http');
const { optionalBoolean, optionalText, wholeNumber, refuse } = require('../fields');
const { requireRole, SETTINGS_WRITERS } = require('../roles');
const { optionalSecret, maskedSecret } = require('../secrets');
const { controlTenant } = require('../seed');

const PHONE_PATTERN = /^\+\d{7,15}$/;

function botOf(states, tenantId) {
  return states.of(tenantId).bot;
}

function settingsView(bot) {
  return { enabled: bot.enabled, apiKey: maskedSecret(bot.apiKey), phone: bot.phone };
}

// Sends one message with the stored settings: { success, error? }.
function sendBotMessage(states, tenantId, text, now) {
  const bot = botOf(states, tenantId);
  if (!bot.enabled) return { success: false, error: 'Bot sistemi söndürülüb' };
  if (!bot.apiKey || !bot.phone) return { success: false, error: 'Bot API açarı və ya nömrə yoxdur' };
  if (bot.quota !== null && bot.quota <= 0) return { success: false, error: 'Mesaj kvotası bitib' };
  if (bot.quota !== null) bot.quota -= 1;
  bot.messages.push({ phone: bot.phone, text, sentAt: new Date(now()).toISOString() });
  return { success: true };
}

function routes({ states, now }) {
  return {
    'GET /tenants/me/callmebot': {
      auth: true,
      handler: ({ auth }) => {
        requireRole(auth, SETTINGS_WRITERS);
        return [200, { data: settingsView(botOf(states, auth.tenant.id)) }];
      },
    },

    // Applied whole or not at all: every field is checked before any is stored.
    'PATCH /tenants/me/callmebot': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, SETTINGS_WRITERS);
        const body = await readJsonObject(req);
        const enabled = optionalBoolean(body, 'enabled');
        const apiKey = optionalSecret(body, 'apiKey');
        const phone = optionalText(body, 'phone');
        if (phone !== undefined && phone !== '' && !PHONE_PATTERN.test(phone)) {
          refuse('phone', 'must be "+" and 7 to 15 digits');
        }
        const bot = botOf(states, auth.tenant.id);
        if (enabled !== undefined) bot.enabled = enabled;
        if (apiKey !== undefined) bot.apiKey = apiKey;
        if (phone !== undefined) bot.phone = phone === '' ? null : phone;
        return [200, { data: settingsView(bot) }];
      },
    },

    'POST /tenants/me/callmebot/test': {
      auth: true,
      handler: ({ auth }) => {
        requireRole(auth, SETTINGS_WRITERS);
        return [200, { data: sendBotMessage(states, auth.tenant.id, 'Velmora: test mesajı', now) }];
      },
    },
  };
}

// GET /control/bot/messages: the messages sent; POST /control/bot/quota
// {"remaining": n | null}: how many more it may send.
function controlRoutes({ states }) {
  return {
    'GET /control/bot/messages': {
      handler: ({ url }) => [200, { data: structuredClone(botOf(states, controlTenant(url.searchParams.get('tenantId'))).messages) }],
    },
    'POST /control/bot/quota': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const remaining = body.remaining === null ? null : wholeNumber(body, 'remaining', { min: 0, max: 1000000 });
        botOf(states, controlTenant(body.tenantId)).quota = remaining;
        return [200, { data: { remaining } }];
      },
    },
  };
}

module.exports = { name: 'bot', routes, controlRoutes, sendBotMessage };
