'use strict';

// The restaurant's customers: those added at a till directly (POST) and those
// a terminal created offline and pushed through its sync queue ("customer"
// "create", orderbook.js), in one list, oldest first. Every route is for the
// token's restaurant and its selling roles; a customer of another restaurant
// is as unknown as one that never was.

const crypto = require('node:crypto');
const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText, optionalText, optionalList } = require('../fields');
const { SELLING_ROLES, requireRole } = require('../roles');

const MIN_PHONE_LENGTH = 5;
const DEFAULT_LIMIT = 50;
const MAX_LIMIT = 200;

// What a list answers of a customer; GET /customers/{id} adds the addresses.
function customerJson(customer) {
  return {
    id: customer.id,
    fullName: customer.fullName,
    phone: customer.phone ?? null,
    email: customer.email ?? null,
    companyName: customer.companyName ?? null,
    address: customer.address ?? null,
    notes: customer.notes ?? null,
    loyaltyPoints: customer.loyaltyPoints ?? 0,
    totalSpent: customer.totalSpent ?? 0,
    visitsCount: customer.visitsCount ?? 0,
    lastVisitAt: customer.lastVisitAt ?? null,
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

  return {
    'GET /customers': {
      auth: true,
      handler: ({ auth, url }) => {
        requireRole(auth, SELLING_ROLES);
        const limit = limitOf(url);
        const search = url.searchParams.get('search') ?? '';
        const found = [...customersOf(auth).values()].filter((c) => search === '' || matches(c, search));
        return [200, { data: { items: found.slice(0, limit).map(customerJson), total: found.length } }];
      },
    },

    'GET /customers/:id': {
      auth: true,
      handler: ({ auth, params }) => {
        requireRole(auth, SELLING_ROLES);
        const customer = customersOf(auth).get(params.id);
        if (!customer) throw new HttpError(404, 'Customer not found');
        return [200, { data: { ...customerJson(customer), addresses: structuredClone(customer.addresses ?? []) } }];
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
        return [201, { data: { ...customerJson(customer), addresses: structuredClone(customer.addresses) } }];
      },
    },
  };
}

module.exports = { name: 'customers', routes };
