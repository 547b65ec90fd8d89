'use strict';

// The product modifiers a restaurant's managers keep at the tills
// ("/menu/modifiers"). Each restaurant's list starts as a copy of the seeded
// menu's modifiers (the demo restaurant's only), each linked to the products
// the seed links it to. A modifier reaches whole categories ("categoryIds")
// and single products ("productIds"); the pull lists with every product the
// live modifiers reaching it (menu.js). Deletes are soft: a deleted modifier
// is neither listed nor linked.

const crypto = require('node:crypto');
const { HttpError } = require('./http');
const { refuse } = require('./fields');

const LARGEST_PRICE = 999999.99;
const LONGEST_DESCRIPTION = 200;

function money(value) {
  return Number(value).toFixed(2);
}

class Modifiers {
  // `catalogOf(tenantId)`: the tenant's live categories and products (menu.js).
  constructor({ menu, now }) {
    this.menu = menu;
    this.now = now;
  }

  // The tenant's modifiers (made at first use) and the seed's link flags,
  // "productId modifierId" -> { isRequired, isDefault }.
  book(tenantId) {
    const own = this.menu.tenant(tenantId);
    if (!own.modifierBook) {
      const seed = this.menu.seeded(tenantId);
      const links = seed.modifierLinks || [];
      const flags = new Map(links.map((l) => [`${l.productId} ${l.modifierId}`, { isRequired: l.isRequired, isDefault: l.isDefault }]));
      const modifiers = new Map(
        (seed.modifiers || []).map((m) => [
          m.id,
          {
            ...structuredClone(m),
            description: m.description ?? '',
            categoryIds: [],
            productIds: links.filter((l) => l.modifierId === m.id).map((l) => l.productId),
            deletedAt: null,
          },
        ]),
      );
      own.modifierBook = { modifiers, flags, seedOrder: links };
    }
    return own.modifierBook;
  }

  out(tenantId, m) {
    return {
      id: m.id,
      tenantId,
      name: m.name,
      price: money(m.price),
      description: m.description,
      groupName: m.groupName ?? null,
      isActive: m.isActive,
      sortOrder: m.sortOrder ?? 0,
      categoryIds: [...m.categoryIds],
      productIds: [...m.productIds],
    };
  }

  find(tenantId, id) {
    const modifier = this.book(tenantId).modifiers.get(id);
    if (!modifier || modifier.deletedAt) throw new HttpError(404, 'Modifier not found');
    return modifier;
  }

  checkedIds(tenantId, body, key, kind) {
    const ids = body[key];
    if (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string' || id === '')) refuse(key, 'must be a list of ids');
    const live = this.menu.catalogOf(tenantId)[kind];
    const unknown = ids.find((id) => !live.get(id) || live.get(id).deletedAt);
    if (unknown !== undefined) throw new HttpError(400, `unknown ${kind === 'categories' ? 'category' : 'product'} "${unknown}"`);
    return [...new Set(ids)];
  }

  // The fields of a body: all of them on a create (`whole`), those present on
  // a change.
  fields(tenantId, body, { whole }) {
    const fields = {};
    const has = (key) => whole || body[key] !== undefined;
    if (has('name')) {
      if (typeof body.name !== 'string' || body.name.trim() === '') refuse('name', 'is required');
      fields.name = body.name.trim();
    }
    if (has('price')) {
      const price = body.price === undefined ? 0 : body.price;
      if (typeof price !== 'number' || !Number.isFinite(price) || price < 0 || price > LARGEST_PRICE) {
        refuse('price', `must be a number from 0 to ${LARGEST_PRICE}`);
      }
      if (Math.abs(Math.round(price * 100) - price * 100) > 1e-6) refuse('price', 'must have at most two decimals');
      fields.price = price;
    }
    if (has('description')) {
      const text = body.description ?? '';
      if (typeof text !== 'string') refuse('description', 'must be a string');
      if (text.length > LONGEST_DESCRIPTION) refuse('description', `must be at most ${LONGEST_DESCRIPTION} characters`);
      fields.description = text.trim();
    }
    if (has('isActive')) {
      const active = body.isActive ?? true;
      if (typeof active !== 'boolean') refuse('isActive', 'must be true or false');
      fields.isActive = active;
    }
    if (has('categoryIds')) fields.categoryIds = body.categoryIds === undefined ? [] : this.checkedIds(tenantId, body, 'categoryIds', 'categories');
    if (has('productIds')) fields.productIds = body.productIds === undefined ? [] : this.checkedIds(tenantId, body, 'productIds', 'products');
    return fields;
  }

  list(tenantId) {
    return [...this.book(tenantId).modifiers.values()].filter((m) => !m.deletedAt).map((m) => this.out(tenantId, m));
  }

  create(tenantId, body) {
    const modifier = { id: `mod_${crypto.randomUUID()}`, groupName: null, sortOrder: 0, ...this.fields(tenantId, body, { whole: true }), deletedAt: null };
    this.book(tenantId).modifiers.set(modifier.id, modifier);
    return this.out(tenantId, modifier);
  }

  update(tenantId, id, body) {
    const modifier = this.find(tenantId, id);
    Object.assign(modifier, this.fields(tenantId, body, { whole: false }));
    return this.out(tenantId, modifier);
  }

  remove(tenantId, id) {
    const modifier = this.find(tenantId, id);
    modifier.deletedAt = new Date(this.now()).toISOString();
    return { id, deletedAt: modifier.deletedAt };
  }

  // The links of one product as the pull lists them: the seed's links first,
  // in the seed's order and with its flags, then the other modifiers reaching
  // the product (by itself or through its category), neither required nor
  // preselected.
  productLinks(tenantId, product) {
    const { modifiers, flags, seedOrder } = this.book(tenantId);
    const reaches = (m) => !m.deletedAt && (m.productIds.includes(product.id) || (product.categoryId && m.categoryIds.includes(product.categoryId)));
    const chosen = [];
    const seen = new Set();
    for (const link of seedOrder) {
      const m = modifiers.get(link.modifierId);
      if (link.productId === product.id && m && reaches(m) && !seen.has(m.id)) {
        seen.add(m.id);
        chosen.push(m);
      }
    }
    for (const m of modifiers.values()) {
      if (!seen.has(m.id) && reaches(m)) {
        seen.add(m.id);
        chosen.push(m);
      }
    }
    return chosen.map((m) => ({
      modifier: { id: m.id, name: m.name, price: money(m.price), groupName: m.groupName ?? null, isActive: m.isActive, sortOrder: m.sortOrder ?? 0 },
      ...(flags.get(`${product.id} ${m.id}`) ?? { isRequired: false, isDefault: false }),
    }));
  }
}

module.exports = { Modifiers };
