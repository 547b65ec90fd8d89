'use strict';

// The demo restaurant's master data as the server sends it to the terminals'
// pull ("/sync/pull"): the menu of seed/catalog.json (the part the terminal's
// tests load into a store) and of seed/menu-more.json, with its modifiers and
// combos, and the tables. Combos posted by the terminals ("/menu/products")
// are kept per tenant and listed by the next pull, and so is the category
// order a terminal sets ("/menu/categories/reorder"); through the control
// channel a test can add a malformed product.

const fs = require('node:fs');
const path = require('node:path');
const { HttpError, readJsonObject } = require('./http');
const { PICTURE_PATH } = require('./images');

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
  if (body.id !== undefined && (typeof body.id !== 'string' || body.id === '')) {
    throw new HttpError(400, '"id" must be a non-empty text');
  }
  if (typeof body.name !== 'string' || body.name.trim() === '') throw new HttpError(400, '"name" is required');
  if (typeof body.price !== 'number' || !Number.isFinite(body.price) || body.price < 0) {
    throw new HttpError(400, '"price" must be a number');
  }
  for (const key of ['description', 'imageUrl']) {
    if (body[key] !== undefined && body[key] !== null && typeof body[key] !== 'string') {
      throw new HttpError(400, `"${key}" must be text`);
    }
  }
  if (body.isActive !== undefined && typeof body.isActive !== 'boolean') throw new HttpError(400, '"isActive" must be true or false');
  if (body.sortOrder !== undefined && !Number.isInteger(body.sortOrder)) throw new HttpError(400, '"sortOrder" must be a whole number');
  if (!Array.isArray(body.comboComponents)) throw new HttpError(400, '"comboComponents" must be a list');
  const components = body.comboComponents.map((c, i) => {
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
  constructor(menu = demoMenu()) {
    this.menu = menu;
    this.tenants = new Map(); // tenantId -> { combos: Map(id -> combo), extra: [] }
    this.nextId = 1;
    // Where the pictures are served (set when the server listens); none: no pictures.
    this.imageBase = null;
  }

  // The address of a drawn picture of the seed ("image": its name), or null.
  imageUrl(name) {
    return name && this.imageBase ? `${this.imageBase}${PICTURE_PATH}${encodeURIComponent(name)}.png` : null;
  }

  tenant(tenantId) {
    if (!this.tenants.has(tenantId)) {
      this.tenants.set(tenantId, { combos: new Map(), extra: [], categoryOrder: null, tables: [] });
    }
    return this.tenants.get(tenantId);
  }

  // The seeded menu belongs to the demo restaurant only.
  seeded(tenantId) {
    return tenantId === this.menu.tenantId ? this.menu : { categories: [], products: [], combos: [], tables: [], modifiers: [], modifierLinks: [] };
  }

  productModifiers(menu, productId) {
    const byId = new Map((menu.modifiers || []).map((m) => [m.id, m]));
    return (menu.modifierLinks || [])
      .filter((link) => link.productId === productId && byId.has(link.modifierId))
      .map((link) => {
        const m = byId.get(link.modifierId);
        return {
          modifier: { id: m.id, name: m.name, price: money(m.price), groupName: m.groupName, isActive: m.isActive, sortOrder: m.sortOrder },
          isRequired: link.isRequired,
          isDefault: link.isDefault,
        };
      });
  }

  // The answer of "/sync/pull" for one tenant.
  pull(tenantId) {
    const menu = this.seeded(tenantId);
    const own = this.tenant(tenantId);
    const position = new Map((own.categoryOrder || []).map((id, i) => [id, i]));
    const placed = position.size;
    const categories = (menu.categories || []).map((c) => ({
      id: c.id,
      tenantId,
      name: c.name,
      description: null,
      imageUrl: this.imageUrl(c.image),
      color: c.color,
      iconEmoji: c.iconEmoji,
      vatRate: c.vatRate,
      kitchenId: c.kitchenId,
      // Categories left out of a set order (inactive ones) come after it.
      sortOrder: position.has(c.id) ? position.get(c.id) : placed + c.sortOrder,
      isActive: c.isActive,
      deletedAt: null,
    }));
    const products = (menu.products || []).map((p) => ({
      id: p.id,
      tenantId,
      categoryId: p.categoryId,
      sku: p.sku,
      barcode: p.barcode,
      name: p.name,
      description: null,
      imageUrl: this.imageUrl(p.image),
      price: money(p.price),
      cost: money(p.cost),
      vatRate: p.vatRate,
      unit: 'ədəd',
      trackStock: p.trackStock,
      stockQuantity: p.stockQuantity,
      reorderPoint: p.trackStock ? 5 : 0,
      isActive: p.isActive,
      isCombo: false,
      modifiers: this.productModifiers(menu, p.id),
      deletedAt: null,
    }));
    const combos = (menu.combos || [])
      .filter((c) => !own.combos.has(c.id))
      .map((c) => ({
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
      }));
    const tables = [...(menu.tables || []), ...own.tables].map((t) => ({
      id: t.id,
      tenantId,
      number: t.number,
      floor: t.floor,
      capacity: t.capacity,
      status: t.status,
      qrKey: `qr-${t.id}`,
      isActive: t.isActive,
    }));
    return {
      categories,
      products: [...products, ...combos, ...own.combos.values(), ...own.extra].map((p) => structuredClone(p)),
      tables,
    };
  }

  // Stores a posted combo (an edit when its id is known) and gives it back.
  addCombo(tenantId, body) {
    const combo = postedCombo(tenantId, body, () => `cmb_posted_${this.nextId++}`);
    this.tenant(tenantId).combos.set(combo.id, combo);
    return structuredClone(combo);
  }

  // A table a terminal created: its own id, a number, a floor and seats. A
  // number already on that floor is a conflict; the next pull lists it.
  addTable(tenantId, body) {
    const text = (v) => (typeof v === 'string' ? v.trim() : '');
    const id = text(body.id);
    const number = text(body.number);
    const floor = text(body.floor);
    if (!id) throw new HttpError(400, '"id" must be a non-empty text');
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

  // The order of the categories a terminal set: every listed id once, each a
  // category of the tenant.
  reorderCategories(tenantId, body) {
    const ids = body.orderedIds;
    if (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string' || id === '')) {
      throw new HttpError(400, '"orderedIds" must be a list of category ids');
    }
    if (new Set(ids).size !== ids.length) throw new HttpError(400, '"orderedIds" lists a category twice');
    const known = new Set((this.seeded(tenantId).categories || []).map((c) => c.id));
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

function buildMenuRoutes({ menu, control }) {
  const routes = {
    'GET /sync/pull': {
      auth: true,
      handler: ({ auth }) => [200, { data: menu.pull(auth.tenant.id) }],
    },
    'POST /menu/products': {
      auth: true,
      handler: async ({ req, auth }) => [201, { data: menu.addCombo(auth.tenant.id, await readJsonObject(req)) }],
    },
    'POST /tables': {
      auth: true,
      handler: async ({ req, auth }) => [201, { data: menu.addTable(auth.tenant.id, await readJsonObject(req)) }],
    },
    'POST /menu/categories/reorder': {
      auth: true,
      handler: async ({ req, auth }) => [200, { data: menu.reorderCategories(auth.tenant.id, await readJsonObject(req)) }],
    },
  };
  if (control) {
    routes['POST /control/malformed-product'] = {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        if (body.id !== undefined && (typeof body.id !== 'string' || body.id === '')) {
          throw new HttpError(400, '"id" must be a non-empty text');
        }
        return [200, { data: menu.insertMalformedProduct(menu.menu.tenantId, body.id) }];
      },
    };
  }
  return routes;
}

module.exports = { Menu, demoMenu, buildMenuRoutes };
