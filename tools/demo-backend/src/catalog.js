'use strict';

// The menu categories and products a restaurant's managers and cashiers edit
// at the tills. Each restaurant's live catalog starts as a copy of the seeded
// menu (its `menu.catalog`, made at first use) and is what "/sync/pull" lists.
// Deletes are soft: the record stays with its "deletedAt" so the terminals'
// pulls remove it; a deleted category's products lose their category; a
// product a live combo holds is not deleted (409 naming the combos).

const crypto = require('node:crypto');
const { HttpError } = require('./http');
const { refuse } = require('./fields');
const { KITCHENS } = require('./kitchen');

const LARGEST_PRICE = 999999.99;
const LARGEST_STOP_LIMIT = 100000;

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function checkedName(body) {
  if (typeof body.name !== 'string' || body.name.trim() === '') refuse('name', 'is required');
  return body.name.trim();
}

// A text that may be missing or null (null: none); '' stands for none too.
function optionalTextOrNull(body, key) {
  const value = body[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') refuse(key, 'must be a string');
  return value.trim() === '' ? null : value;
}

function checkedNumber(body, key, max) {
  const value = body[key];
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > max) {
    refuse(key, `must be a number from 0 to ${max}`);
  }
  return value;
}

function checkedColor(body) {
  const color = optionalTextOrNull(body, 'color');
  if (color !== null && !/^#[0-9A-Fa-f]{6}$/.test(color)) refuse('color', 'must be "#" and six hexadecimal digits');
  return color;
}

function checkedBoolean(body, key) {
  if (typeof body[key] !== 'boolean') refuse(key, 'must be true or false');
  return body[key];
}

// The fields of a category body: all of them on a create (`whole`), those
// present on a change.
function categoryFields(body, { whole }) {
  const fields = {};
  const has = (key) => whole || body[key] !== undefined;
  if (has('name')) fields.name = checkedName(body);
  if (has('description')) fields.description = optionalTextOrNull(body, 'description');
  if (has('color')) fields.color = checkedColor(body);
  if (has('imageUrl')) fields.imageUrl = optionalTextOrNull(body, 'imageUrl');
  if (has('vatRate')) fields.vatRate = body.vatRate === undefined && whole ? 0 : checkedNumber(body, 'vatRate', 100);
  if (has('sortOrder')) {
    if (body.sortOrder === undefined && whole) fields.sortOrder = 0;
    else if (!Number.isInteger(body.sortOrder)) refuse('sortOrder', 'must be a whole number');
    else fields.sortOrder = body.sortOrder;
  }
  if (body.isActive !== undefined) fields.isActive = checkedBoolean(body, 'isActive');
  return fields;
}

class Catalog {
  constructor({ menu, now, states = null }) {
    this.menu = menu;
    this.now = now;
    // The restaurants' states, for their recipes (stockbook.js); none in tests of the catalog alone.
    this.states = states;
  }

  live(tenantId) {
    return this.menu.catalogOf(tenantId);
  }

  // A record of the tenant's that is not deleted, else 404.
  find(tenantId, kind, id) {
    const record = this.live(tenantId)[kind].get(id);
    if (!record || record.deletedAt) throw new HttpError(404, `${kind === 'categories' ? 'Category' : 'Product'} not found`);
    return record;
  }

  checkedCategoryId(tenantId, body) {
    if (body.categoryId === undefined || body.categoryId === null) return null;
    if (typeof body.categoryId !== 'string' || body.categoryId === '') refuse('categoryId', 'must be a category id or null');
    const category = this.live(tenantId).categories.get(body.categoryId);
    if (!category || category.deletedAt) throw new HttpError(400, `unknown category "${body.categoryId}"`);
    return body.categoryId;
  }

  productFields(tenantId, body, { whole }) {
    if (body.comboComponents !== undefined) refuse('comboComponents', 'belongs only to combos ("isCombo": true)');
    const fields = {};
    const has = (key) => whole || body[key] !== undefined;
    if (has('name')) fields.name = checkedName(body);
    if (has('price')) {
      const price = checkedNumber(body, 'price', LARGEST_PRICE);
      if (Math.abs(Math.round(price * 100) - price * 100) > 1e-6) refuse('price', 'must have at most two decimals');
      fields.price = price;
    }
    if (has('categoryId')) fields.categoryId = this.checkedCategoryId(tenantId, body);
    if (has('description')) fields.description = optionalTextOrNull(body, 'description');
    if (has('imageUrl')) fields.imageUrl = optionalTextOrNull(body, 'imageUrl');
    if (has('vatRate')) fields.vatRate = body.vatRate === undefined && whole ? 0 : checkedNumber(body, 'vatRate', 100);
    if (has('unit')) fields.unit = optionalTextOrNull(body, 'unit') ?? 'ədəd';
    if (has('trackStock')) fields.trackStock = body.trackStock === undefined && whole ? false : checkedBoolean(body, 'trackStock');
    if (body.isActive !== undefined) fields.isActive = checkedBoolean(body, 'isActive');
    if (body.stopLimit !== undefined) {
      const limit = body.stopLimit;
      if (limit !== null && !(Number.isInteger(limit) && limit >= 0 && limit <= LARGEST_STOP_LIMIT)) {
        refuse('stopLimit', `must be a whole number from 0 to ${LARGEST_STOP_LIMIT} or null`);
      }
      fields.stopLimit = body.stopLimit;
    }
    return fields;
  }

  // The live categories in their order, as the tills' pull lists them.
  listCategories(tenantId) {
    return [...this.live(tenantId).categories.values()]
      .filter((c) => !c.deletedAt)
      .sort((a, b) => a.sortOrder - b.sortOrder)
      .map((c) => this.menu.categoryOut(tenantId, c));
  }

  // The kitchen's stop list: every live product with its category's and
  // production kitchen's names and its limit, narrowed by a name (any case),
  // a category or a kitchen (through the product's category).
  stopList(tenantId, { search, categoryId, kitchenId }) {
    const categories = this.live(tenantId).categories;
    const needle = (search ?? '').trim().toLocaleLowerCase('az');
    return [...this.live(tenantId).products.values()]
      .filter((p) => !p.deletedAt)
      .map((p) => ({ product: p, category: categories.get(p.categoryId) }))
      .filter(({ product }) => needle === '' || product.name.toLocaleLowerCase('az').includes(needle))
      .filter(({ product }) => !categoryId || product.categoryId === categoryId)
      .filter(({ category }) => !kitchenId || category?.kitchenId === kitchenId)
      .map(({ product, category }) => ({
        id: product.id,
        name: product.name,
        categoryName: category && !category.deletedAt ? category.name : null,
        kitchenName: KITCHENS.find((k) => k.id === category?.kitchenId)?.name ?? null,
        stopLimit: product.stopLimit ?? null,
      }));
  }

  createCategory(tenantId, body) {
    const fields = categoryFields(body, { whole: true });
    const category = { id: `cat_${crypto.randomUUID()}`, iconEmoji: null, kitchenId: null, isActive: true, image: null, ...fields, deletedAt: null };
    this.live(tenantId).categories.set(category.id, category);
    return this.menu.categoryOut(tenantId, category);
  }

  updateCategory(tenantId, id, body) {
    const category = this.find(tenantId, 'categories', id);
    Object.assign(category, categoryFields(body, { whole: false }));
    if (Object.hasOwn(body, 'imageUrl')) category.image = null;
    return this.menu.categoryOut(tenantId, category);
  }

  // The category goes; its products stay, without a category.
  deleteCategory(tenantId, id) {
    const category = this.find(tenantId, 'categories', id);
    category.deletedAt = new Date(this.now()).toISOString();
    for (const product of this.live(tenantId).products.values()) {
      if (product.categoryId === id) product.categoryId = null;
    }
    return { id, deletedAt: category.deletedAt };
  }

  createProduct(tenantId, body) {
    const fields = this.productFields(tenantId, body, { whole: true });
    const product = {
      id: `prd_${crypto.randomUUID()}`,
      sku: null,
      barcode: null,
      cost: null,
      stockQuantity: 0,
      isActive: true,
      image: null,
      ...fields,
      deletedAt: null,
    };
    this.live(tenantId).products.set(product.id, product);
    return this.menu.productOut(tenantId, product);
  }

  // `count` plain products without a category, "Məhsul 0" onwards, priced
  // 1 to 40, for measuring the tills against a large menu.
  seedProducts(tenantId, count) {
    const products = this.live(tenantId).products;
    const ids = [];
    for (let i = 0; i < count; ++i) {
      const id = `prd_${crypto.randomUUID()}`;
      products.set(id, {
        id,
        sku: null,
        barcode: null,
        cost: null,
        stockQuantity: 0,
        isActive: true,
        image: null,
        name: `Məhsul ${i}`,
        price: 1 + (i % 40),
        categoryId: null,
        description: null,
        imageUrl: null,
        vatRate: 0,
        unit: 'ədəd',
        trackStock: false,
        deletedAt: null,
      });
      ids.push(id);
    }
    return ids;
  }

  updateProduct(tenantId, id, body) {
    const product = this.find(tenantId, 'products', id);
    Object.assign(product, this.productFields(tenantId, body, { whole: false }));
    if (Object.hasOwn(body, 'imageUrl')) product.image = null;
    return this.menu.productOut(tenantId, product);
  }

  deleteProduct(tenantId, id) {
    const product = this.find(tenantId, 'products', id);
    const holding = this.menu.liveCombos(tenantId).filter((c) => (c.comboComponents || []).some((part) => part.productId === id));
    if (holding.length > 0) {
      throw new HttpError(409, `Məhsul kombo menyularda istifadə olunur: ${holding.map((c) => c.name).join(', ')}`);
    }
    // A recipe would go on taking an item no longer there: its recipes go first.
    const using = this.states?.of(tenantId).stockBook?.recipesUsing(id) ?? [];
    if (using.length > 0) {
      throw new HttpError(409, `Product is an ingredient of recipes: ${using.join(', ')}`);
    }
    product.deletedAt = new Date(this.now()).toISOString();
    return { id, deletedAt: product.deletedAt };
  }
}

module.exports = { Catalog, isObject };
