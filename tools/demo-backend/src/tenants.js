'use strict';

// Everything the demo keeps for one restaurant, in one object per tenant id,
// made at its first use. A route reaches only its token's restaurant (a
// control route the one it names, else the demo's), so nothing of one
// restaurant leaks into another's answers.
//
// Counters that number things across restaurants (print job, sales channel
// and posted combo ids) stay with the area that hands them out.

const { TenantBook } = require('./orderbook');

const DEFAULT_END_OF_DAY_HOUR = 5;

class TenantState {
  constructor(tenantId) {
    this.tenantId = tenantId;
    // Orders, their payments and tips, customers and what was pushed once (orderbook.js).
    this.orders = new TenantBook(tenantId);
    // What the terminals added to the seeded menu (menu.js): posted combos by
    // id, malformed test products, the category order they set and new tables.
    this.menu = { combos: new Map(), extra: [], categoryOrder: null, tables: [], tableStatus: new Map() };
    // Sales channels; null until first used, then the seeded ones get their ids.
    this.salesChannels = null;
    // Fiscal receipt records by the order's server id.
    this.fiscalRecords = new Map();
    // Loyalty points by customer id, the settlement answered per order server
    // id, and the first answer of each "Idempotency-Key" (areas/loyalty.js).
    this.loyalty = { balances: new Map(), redeemed: new Map(), awarded: new Map() };
    // The terminal that prints the waiters' orders (null: the local network's master).
    this.waiterPrinterDevice = null;
    // Printer set-ups by device id, first upload first.
    this.printConfigs = new Map();
    // Server print jobs, oldest first.
    this.printJobs = [];
    // Print events the terminals reported, oldest first.
    this.printEvents = [];
    // The stock book (stockbook.js), made at its first use.
    this.stockBook = null;
    // Couriers added at the tills, oldest first (areas/couriers.js); none at start.
    this.couriers = [];
    // The hour the business day ends (areas/endofday.js).
    this.endOfDayHour = DEFAULT_END_OF_DAY_HOUR;
    // The delivery platforms' settings by slug, the public menu link's token and
    // what the platforms were told, oldest first (areas/delivery.js).
    this.delivery = { platforms: new Map(), menuToken: null, journal: [] };
    // The notification bot's settings, the messages it sent (oldest first) and
    // the messages left in its quota (null: no limit) (areas/bot.js).
    this.bot = { enabled: false, apiKey: null, phone: null, messages: [], quota: null };
    // The audit journal, oldest first: frozen entries only ever appended (journal.js).
    this.audit = [];
    // Expense categories and expenses (amounts in whole qəpik), oldest first (areas/expenses.js).
    this.expenses = { categories: [], items: [] };
    // The first answer of each write's "Idempotency-Key" by route and key (idempotency.js).
    this.idempotentAnswers = new Map();
  }
}

class TenantStates {
  constructor() {
    this.states = new Map(); // tenant id -> TenantState
  }

  of(tenantId) {
    if (!this.states.has(tenantId)) this.states.set(tenantId, new TenantState(tenantId));
    return this.states.get(tenantId);
  }

  all() {
    return this.states.values();
  }
}

module.exports = { TenantState, TenantStates };
