'use strict';

// The demo restaurant's master data as the server sends it to the terminals'
// pull ("/sync/pull"): the menu of seed/catalog.json (the part the terminal's
// tests load into a store) and of seed/menu-more.json, with its modifiers and
// combos, and the tables. Combos posted by the terminals ("/menu/products")
// are kept per tenant (in its TenantState's `menu`) and listed by the next
// pull, and so is the category order a terminal sets
// ("/menu/categories/reorder"); through the control channel a test can add a
// malformed product. The routes are in areas/menu.js.

const fs = require('node:fs');
const path = require('node:path');
const { HttpError } = require('./http');
const { refuse, requiredText, optionalText, optionalBoolean, requiredList } = require('./fields');
const { PICTURE_PATH } = require('./images');
const { Modifiers } = require('./modifiers');

// The words a table's status may be set to by hand.
const TABLE_STATUSES = ['FREE', 'OCCUPIED', 'RESERVED', 'CLEANING'];

function readSeed(name) {
  return JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'seed', name), 'utf8'));
}

// catalog.json and menu-more.json as one menu.
function demoMenu() {
  const core = readSeed('catalog.json');
  const more = readSeed('menu-more.json');
  return {
    tenantId: core.tenantId,
    categories: [...core.categories, ...more.categories],
    products: [...core.products, ...more.products],
    modifiers: more.modifiers,
    modifierLinks: more.modifierLinks,
    comboCategories: core.comboCategories,
    combos: [...core.combos, ...more.combos],
    tables: core.tables,
  };
}

// Amounts go out as decimal texts, as a server with exact decimals writes them.
function money(value) {
  return value === null || value === undefined ? null : Number(value).toFixed(2);
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The body of a posted combo, checked whole; the stored server form.
function postedCombo(tenantId, body, makeId) {
  if (body.isCombo !== true) throw new HttpError(400, 'only combos can be created here ("isCombo": true)');
  if (body.id !== undefined) requiredText(body, 'id', { blankAllowed: true, expected: 'a non-empty text' });
  requiredText(body, 'name');
  if (typeof body.price !== 'number' || !Number.isFinite(body.price) || body.price < 0) refuse('price', 'must be a number');
  for (const key of ['description', 'imageUrl']) optionalText(body, key, { expected: 'text' });
  optionalBoolean(body, 'isActive');
  if (body.sortOrder !== undefined && !Number.isInteger(body.sortOrder)) refuse('sortOrder', 'must be a whole number');
  const components = requiredList(body, 'comboComponents').map((c, i) => {
    if (!isObject(c) || typeof c.productId !== 'string' || c.productId === '' || !Number.isInteger(c.quantity) || c.quantity < 1) {
      throw new HttpError(400, `component ${i + 1} needs "productId" and a whole "quantity"`);
    }
    return { productId: c.productId, quantity: c.quantity };
  });
  return {
    id: body.id ?? makeId(),
    tenantId,
    name: body.name,
    description: body.description ?? null,
    imageUrl: body.imageUrl ?? null,
    price: money(body.price),
    isActive: body.isActive ?? true,
    sortOrder: body.sortOrder ?? 0,
    isCombo: true,
    comboComponents: components,
    deletedAt: null,
  };
}

class Menu {
  // `links.base`: the server's own address, where the pictures are served (set
  // when the server listens; none: no pictures).
  constructor({ states, links, menu = demoMenu(), now = Date.now }) {
    this.states = states;
    this.links = links;
    this.menu = menu;
    this.nextId = 1;
    this.now = now;
    this.modifiers = new Modifiers({ menu: this, now });
  }

  // The address of a drawn picture of the seed ("image": its name), or null.
  imageUrl(name) {
    return name && this.links.base ? `${this.links.base}${PICTURE_PATH}${encodeURIComponent(name)}.png` : null;
  }

  tenant(tenantId) {
    return this.states.of(tenantId).menu;
  }

  // The seeded menu belongs to the demo restaurant only.
  seeded(tenantId) {
    return tenantId === this.menu.tenantId ? this.menu : { categories: [], products: [], combos: [], tables: [], modifiers: [], modifierLinks: [] };
  }

  // The tenant's live categories and products (catalog.js edits them): the
  // seeded ones, copied at first use, and what the tills added.
  catalogOf(tenantId) {
    const own = this.tenant(tenantId);
    if (!own.catalog) {
      const menu = this.seeded(tenantId);
      own.catalog = {
        categories: new Map((menu.categories || []).map((c) => [c.id, { description: null, imageUrl: null, ...structuredClone(c), deletedAt: null }])),
        products: new Map((menu.products || []).map((p) => [p.id, { description: null, imageUrl: null, unit: 'ədəd', ...structuredClone(p), deletedAt: null }])),
      };
    }
    return own.catalog;
  }

  // A product as the tills have edited it, whichever restaurant has it (ids
  // are the server's own, never shared); undefined before any edit.
  liveProduct(productId) {
    for (const state of this.states.all()) {
      const product = state.menu.catalog?.products.get(productId);
      if (product) return product;
    }
    return undefined;
  }

  // A table one of the restaurant's terminals created.
  liveTable(tenantId, tableId) {
    return this.tenant(tenantId).tables.find((t) => t.id === tableId);
  }

  // A modifier as the managers have edited it, whichever restaurant has it;
  // undefined before the restaurant's modifiers were first used.
  liveModifier(modifierId) {
    for (const state of this.states.all()) {
      const modifier = state.menu.modifierBook?.modifiers.get(modifierId);
      if (modifier) return modifier;
    }
    return undefined;
  }

  // The combos the pull lists (not deleted), in the server form.
  liveCombos(tenantId) {
    const own = this.tenant(tenantId);
    const seeded = (this.seeded(tenantId).combos || [])
      .filter((c) => !own.combos.has(c.id))
      .map((c) => ({ id: c.id, name: c.name, comboComponents: (c.items || []).map((i) => ({ productId: i.productId, quantity: i.quantity })) }));
    return [...seeded, ...own.combos.values()].filter((c) => !c.deletedAt);
  }

  categoryOut(tenantId, c, sortOrder = c.sortOrder) {
    return {
      id: c.id,
      tenantId,
      name: c.name,
      description: c.description ?? null,
      imageUrl: c.imageUrl ?? this.imageUrl(c.image),
      color: c.color ?? null,
      iconEmoji: c.iconEmoji ?? null,
      vatRate: c.vatRate,
      kitchenId: c.kitchenId ?? null,
      sortOrder,
      isActive: c.isActive,
      deletedAt: c.deletedAt ?? null,
    };
  }

  productOut(tenantId, p) {
    // The stock of a tracked product is the stock book's once it exists (stockbook.js).
    const stock = p.trackStock ? this.states.of(tenantId).stockBook?.pullFields(p.id) : null;
    return {
      id: p.id,
      tenantId,
      categoryId: p.categoryId ?? null,
      sku: p.sku ?? null,
      barcode: p.barcode ?? null,
      name: p.name,
      description: p.description ?? null,
      imageUrl: p.imageUrl ?? this.imageUrl(p.image),
      price: money(p.price),
      cost: money(p.cost),
      vatRate: p.vatRate,
      unit: p.unit ?? 'ədəd',
      trackStock: p.trackStock,
      stockQuantity: stock ? stock.stockQuantity : p.stockQuantity ?? 0,
      reorderPoint: stock ? stock.reorderPoint : p.trackStock ? 5 : 0,
      // A stop of 0 set in the kitchen takes the product off sale until it is lifted;
      // its own flag stays as the managers set it.
      isActive: p.isActive && p.stopLimit !== 0,
      isCombo: false,
      modifiers: this.modifiers.productLinks(tenantId, p),
      stopLimit: p.stopLimit ?? null,
      deletedAt: p.deletedAt ?? null,
    };
  }

  // The answer of "/sync/pull" for one tenant.
  pull(tenantId) {
    const menu = this.seeded(tenantId);
    const own = this.tenant(tenantId);
    const live = this.catalogOf(tenantId);
    const position = new Map((own.categoryOrder || []).map((id, i) => [id, i]));
    const placed = position.size;
    // Categories left out of a set order (inactive or newer ones) come after it.
    const categories = [...live.categories.values()].map((c) =>
      this.categoryOut(tenantId, c, position.has(c.id) ? position.get(c.id) : placed + c.sortOrder),
    );
    const products = [...live.products.values()].map((p) => this.productOut(tenantId, p));
    const combos = (menu.combos || []).filter((c) => !own.combos.has(c.id)).map((c) => this.seededComboOut(tenantId, c));
    const tables = [...(menu.tables || []), ...own.tables].map((t) => ({
      id: t.id,
      tenantId,
      number: t.number,
      floor: t.floor,
      capacity: t.capacity,
      status: own.tableStatus.get(t.id) ?? t.status,
      qrKey: `qr-${t.id}`,
      isActive: t.isActive,
    }));
    return {
      categories,
      products: [...products, ...combos, ...own.combos.values(), ...own.extra].map((p) => structuredClone(p)),
      tables,
    };
  }

  // A seeded combo in the server form.
  seededComboOut(tenantId, c) {
    return {
      id: c.id,
      tenantId,
      name: c.name,
      description: c.description ?? null,
      imageUrl: this.imageUrl(c.image),
      price: money(c.price),
      isActive: c.isActive,
      sortOrder: c.sortOrder,
      isCombo: true,
      comboComponents: (c.items || []).map((i) => ({ productId: i.productId, quantity: i.quantity })),
      deletedAt: null,
    };
  }

  // The tenant's combo with this id in the server form (deleted ones too), or undefined.
  comboOf(tenantId, id) {
    const own = this.tenant(tenantId).combos.get(id);
    if (own) return own;
    const seeded = (this.seeded(tenantId).combos || []).find((c) => c.id === id);
    return seeded ? this.seededComboOut(tenantId, seeded) : undefined;
  }

  // Stores a posted combo and gives it back. A post of a known id replaces
  // the whole combo: a key left out is cleared, and a deleted combo is back.
  // Components must name the tenant's live products.
  addCombo(tenantId, body) {
    const combo = postedCombo(tenantId, body, () => `cmb_posted_${this.nextId++}`);
    const products = this.catalogOf(tenantId).products;
    if (products.has(combo.id)) throw new HttpError(409, `"${combo.id}" is a product, not a combo`);
    for (const part of combo.comboComponents) {
      const product = products.get(part.productId);
      if (!product || product.deletedAt) throw new HttpError(400, `unknown product "${part.productId}" in "comboComponents"`);
    }
    this.tenant(tenantId).combos.set(combo.id, combo);
    return structuredClone(combo);
  }

  // Deletes a combo softly: the pull lists it with its "deletedAt", so the
  // terminals remove it. Unknown or already deleted: 404.
  deleteCombo(tenantId, id) {
    const combo = this.comboOf(tenantId, id);
    if (!combo || combo.deletedAt) throw new HttpError(404, 'Combo not found');
    const deleted = { ...structuredClone(combo), deletedAt: new Date(this.now()).toISOString() };
    this.tenant(tenantId).combos.set(id, deleted);
    return { id, deletedAt: deleted.deletedAt };
  }

  // A table a terminal created: its own id, a number, a floor and seats. A
  // number already on that floor is a conflict; the next pull lists it.
  addTable(tenantId, body) {
    const text = (v) => (typeof v === 'string' ? v.trim() : '');
    const id = text(body.id);
    const number = text(body.number);
    const floor = text(body.floor);
    if (!id) refuse('id', 'must be a non-empty text');
    if (!number) throw new HttpError(422, '"number" must be a non-empty text');
    if (!floor) throw new HttpError(422, '"floor" must be a non-empty text');
    if (!Number.isInteger(body.seats)) throw new HttpError(422, '"seats" must be a whole number');
    const all = [...(this.seeded(tenantId).tables || []), ...this.tenant(tenantId).tables];
    if (all.some((t) => t.id === id)) throw new HttpError(409, `A table with the id "${id}" exists`);
    if (all.some((t) => t.floor === floor && t.number === number)) {
      throw new HttpError(409, `Masa "${number}" artıq "${floor}" sahəsində var`);
    }
    const table = { id, number, floor, capacity: body.seats, status: 'FREE', isActive: true };
    this.tenant(tenantId).tables.push(table);
    return { ...table, tenantId };
  }

  // A table's status set by hand at a till (a table left stuck): one of
  // TABLE_STATUSES, else 400; null for a table the restaurant does not have.
  // The same word again changes nothing. The pull lists it from then on.
  setTableStatus(tenantId, id, body) {
    const status = body.status;
    if (!TABLE_STATUSES.includes(status)) refuse('status', `must be one of ${TABLE_STATUSES.join(', ')}`);
    const table = [...(this.seeded(tenantId).tables || []), ...this.tenant(tenantId).tables].find((t) => t.id === id);
    if (!table) return null;
    this.tenant(tenantId).tableStatus.set(id, status);
    return { ...structuredClone(table), tenantId, status };
  }

  // The order of the categories a terminal set: every listed id once, each a
  // category of the tenant.
  reorderCategories(tenantId, body) {
    const ids = body.orderedIds;
    if (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string' || id === '')) {
      refuse('orderedIds', 'must be a list of category ids');
    }
    if (new Set(ids).size !== ids.length) refuse('orderedIds', 'lists a category twice');
    const known = new Set([...this.catalogOf(tenantId).categories.values()].filter((c) => !c.deletedAt).map((c) => c.id));
    const unknown = ids.find((id) => !known.has(id));
    if (unknown !== undefined) throw new HttpError(400, `unknown category "${unknown}"`);
    this.tenant(tenantId).categoryOrder = [...ids];
    return { orderedIds: [...ids] };
  }

  // A product whose price a terminal cannot read ("12,50"); the others stay fine.
  insertMalformedProduct(tenantId, id) {
    const product = {
      id: id || `prd_malformed_${this.nextId++}`,
      tenantId,
      categoryId: 'cat_hot',
      name: 'Səhv qiymətli məhsul',
      price: '12,50',
      isCombo: false,
      deletedAt: null,
    };
    this.tenant(tenantId).extra.push(product);
    return structuredClone(product);
  }
}

module.exports = { Menu, demoMenu };
