'use strict';

// The restaurant's customers: those added at a till directly (POST) and those
// a terminal created offline and pushed through its sync queue ("customer"
// "create", orderbook.js), in one list, oldest first. Every route is for the
// token's restaurant and its selling roles; a customer of another restaurant
// is as unknown as one that never was.
//
// Each customer carries the loyalty figures the server works out: the points
// balance, the tier it reaches, and the customer's paid orders (their count
// and total).

const crypto = require('node:crypto');
const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText, optionalText, optionalList } = require('../fields');
const { SELLING_ROLES, requireRole } = require('../roles');
const { loyaltySettings, tierOf } = require('../loyaltyrules');

const MIN_PHONE_LENGTH = 5;
const DEFAULT_LIMIT = 50;
const MAX_LIMIT = 200;

// What a list answers of a customer; GET /customers/{id} adds the addresses.
function customerJson(customer, figures) {
  return {
    id: customer.id,
    fullName: customer.fullName,
    phone: customer.phone ?? null,
    email: customer.email ?? null,
    companyName: customer.companyName ?? null,
    address: customer.address ?? null,
    notes: customer.notes ?? null,
    loyaltyPoints: figures.points,
    totalSpent: figures.totalSpent,
    visitsCount: figures.visitsCount,
    tier: figures.tier,
    lastVisitAt: figures.lastVisitAt,
  };
}

// The loyalty figures of every customer of the restaurant, by id.
function loyaltyFigures(state, tenant) {
  const { tiers } = loyaltySettings(tenant);
  const paid = new Map(); // customer id -> { cents, visits, last }
  for (const order of state.orders.orders.values()) {
    if (order.status !== 'PAID' || typeof order.customerId !== 'string') continue;
    const entry = paid.get(order.customerId) ?? { cents: 0, visits: 0, last: null };
    entry.cents += Math.round((order.totalAmount ?? 0) * 100);
    entry.visits += 1;
    if (entry.last === null || order.openedAt > entry.last) entry.last = order.openedAt;
    paid.set(order.customerId, entry);
  }
  return (id) => {
    const points = (state.loyalty.balances.get(id) ?? 0) / 100;
    const orders = paid.get(id) ?? { cents: 0, visits: 0, last: null };
    return { points, totalSpent: orders.cents / 100, visitsCount: orders.visits, tier: tierOf(points, tiers), lastVisitAt: orders.last };
  };
}

// "limit": a whole number from 1 to 200; left out, 50.
function limitOf(url) {
  const raw = url.searchParams.get('limit');
  if (raw === null) return DEFAULT_LIMIT;
  const limit = /^[0-9]+$/.test(raw) ? Number(raw) : NaN;
  if (!Number.isInteger(limit) || limit < 1 || limit > MAX_LIMIT) refuse('limit', `must be a whole number from 1 to ${MAX_LIMIT}`);
  return limit;
}

// The search text as received (URL decoding reads "+" as a blank), matched
// without regard to case in the name, phone, e-mail and company.
function matches(customer, search) {
  const needle = search.toLowerCase();
  return [customer.fullName, customer.phone, customer.email, customer.companyName].some(
    (value) => typeof value === 'string' && value.toLowerCase().includes(needle),
  );
}

function addressesOf(body) {
  const addresses = optionalList(body, 'addresses') ?? [];
  addresses.forEach((entry, index) => {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) refuse(`addresses.${index}`, 'must be an object');
  });
  return structuredClone(addresses);
}

function routes({ states }) {
  const customersOf = (auth) => states.of(auth.tenant.id).orders.customers;
  const figuresOf = (auth) => loyaltyFigures(states.of(auth.tenant.id), auth.tenant);

  return {
    'GET /customers': {
      auth: true,
      handler: ({ auth, url }) => {
        requireRole(auth, SELLING_ROLES);
        const limit = limitOf(url);
        // "q" is the loyalty screen's name for "search".
        const search = url.searchParams.get('search') ?? url.searchParams.get('q') ?? '';
        const found = [...customersOf(auth).values()].filter((c) => search === '' || matches(c, search));
        const figures = figuresOf(auth);
        return [200, { data: { items: found.slice(0, limit).map((c) => customerJson(c, figures(c.id))), total: found.length } }];
      },
    },

    'GET /customers/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, SELLING_ROLES);
        const customer = customersOf(auth).get(params.id);
        if (!customer) throw new HttpError(404, 'Customer not found');
        return [200, { data: { ...customerJson(customer, figuresOf(auth)(customer.id)), addresses: structuredClone(customer.addresses ?? []) } }];
      },
    },

    'POST /customers': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, SELLING_ROLES);
        const body = await readJsonObject(req);
        const fullName = requiredText(body, 'fullName').trim();
        const phone = requiredText(body, 'phone').trim();
        if (phone.length < MIN_PHONE_LENGTH) refuse('phone', `must have at least ${MIN_PHONE_LENGTH} characters`);
        const customer = {
          id: `cus_${crypto.randomUUID()}`,
          fullName,
          phone,
          email: optionalText(body, 'email'),
          companyName: optionalText(body, 'companyName'),
          address: optionalText(body, 'address'),
          notes: optionalText(body, 'notes'),
          addresses: addressesOf(body),
        };
        customersOf(auth).set(customer.id, customer);
        return [201, { data: { ...customerJson(customer, figuresOf(auth)(customer.id)), addresses: structuredClone(customer.addresses) } }];
      },
    },
  };
}

module.exports = { name: 'customers', routes };
