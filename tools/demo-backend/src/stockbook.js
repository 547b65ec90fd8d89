'use strict';

// A restaurant's stock: the menu products it tracks (trackStock on its live
// menu, catalog.js) and its stock-only products (raw materials the menu never
// shows), their stock categories, and the journal of movements.
//
// Quantities are kept as whole thousandths of the item's unit (safe integers),
// so sums are exact: every stock equals the sum of its journal entries, the
// opening ones included. A number sent with more than three decimals is
// refused rather than rounded. A stock change and its journal entry are one
// step. The terminals record PURCHASE, WASTE (above 0) and ADJUSTMENT; the
// other kinds are the server's own. An adjustment may carry the count and the
// stock the counter saw: when the stock moved meanwhile (a sale while
// counting) it is refused with 409, so the count is checked again.
//
// Recipes tie a menu product to the tracked items one sale of it uses up
// (the quantities are the whole yield's); one recipe per product. A sale
// takes its stock when the order book first holds its order "PAID" (and a
// line added to a paid order when it arrives): per line, each ingredient's
// quantity x the line's quantity / the yield, exact and rounded once to the
// thousandth half away from zero, or the line's quantity of the product
// itself when it is tracked and has no recipe. Each line is taken once ever
// (by order and line id), whatever is pushed again; a void or a refund gives
// nothing back.
//
// "inventory.low" goes to the restaurant's sockets when a movement takes an
// item from above its reorder point to it or below (once per crossing).

const crypto = require('node:crypto');
const { HttpError } = require('./http');
const { refuse } = require('./fields');
const { DEMO_STOCK } = require('./seed');

const NAME_MAX = 200;
const TEXT_MAX = 1000;
// The largest quantity taken, in units: far below where thousandths stop being exact.
const QUANTITY_MAX = 1e9;
const MOVEMENT_TYPES = ['PURCHASE', 'SALE', 'ADJUSTMENT', 'WASTE', 'TRANSFER_IN', 'TRANSFER_OUT', 'PRODUCTION', 'RETURN'];
const TERMINAL_TYPES = ['PURCHASE', 'WASTE', 'ADJUSTMENT'];
const OPENING_REASON = 'Açılış qalığı';
const DEFAULT_UNIT = 'ədəd';

// The seeded stock's categories, and which seeded items are in them.
const SEED_CATEGORIES = [
  { id: 'scat_dairy', name: 'Süd məhsulları', iconEmoji: '🥛', color: '#0EA5E9', items: ['stk_milk', 'prd_ayran'] },
  { id: 'scat_dry', name: 'Quru ərzaq', iconEmoji: '🧂', color: '#EAB308', items: ['stk_sugar', 'stk_coffee', 'stk_rice'] },
  { id: 'scat_drinks', name: 'İçkilər', iconEmoji: '🍷', color: '#8B5CF6', items: ['prd_cola', 'prd_water'] },
];

// The seeded stock-only items' units, in the words the terminals show.
const SEED_UNITS = { l: 'litr', kg: 'kq', pcs: 'ədəd' };

// A JSON number as whole thousandths, exactly: its shortest decimal form is
// read digit by digit, so 1.005 is 1005 and not 1004.999...
function thousandths(value, key, { min = -QUANTITY_MAX, above } = {}) {
  if (typeof value !== 'number' || !Number.isFinite(value)) refuse(key, 'must be a number');
  if (Math.abs(value) > QUANTITY_MAX) refuse(key, `must be at most ${QUANTITY_MAX}`);
  const text = Math.abs(value).toString();
  if (/e/i.test(text)) refuse(key, 'must have at most three decimals');
  const [whole, fraction = ''] = text.split('.');
  if (fraction.length > 3) refuse(key, 'must have at most three decimals');
  const magnitude = Number(whole) * 1000 + Number(fraction.padEnd(3, '0'));
  const result = value < 0 ? -magnitude : magnitude;
  if (above !== undefined && !(result > above * 1000)) refuse(key, `must be more than ${above}`);
  if (result < min * 1000) refuse(key, `must be at least ${min}`);
  return result;
}

function fromThousandths(value) {
  return value === 0 ? 0 : value / 1000;
}

function checkedText(body, key, { required = false, max = TEXT_MAX } = {}) {
  const value = body[key];
  if (value === undefined || value === null) {
    if (required) refuse(key, 'is required');
    return null;
  }
  if (typeof value !== 'string') refuse(key, 'must be a string');
  if (required && value.trim() === '') refuse(key, 'is required');
  if ([...value].length > max) refuse(key, `must be at most ${max} characters`);
  return value;
}

function checkedMoney(body, key) {
  const value = body[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 1e9) refuse(key, 'must be a number from 0 to 1000000000');
  return value;
}

class StockBook {
  constructor({ tenantId, menu, now }) {
    this.tenantId = tenantId;
    this.menu = menu;
    this.now = now;
    this.categories = new Map(); // id -> { id, name, description, iconEmoji, color, isActive }
    this.own = new Map(); // stock-only items by id
    this.levels = new Map(); // menu product id -> { stock, reorderPoint, categoryId }
    this.journal = []; // oldest first
    this.taken = new Set(); // "orderId lineId" of the lines whose stock was taken
    this.recipes = new Map(); // id -> { id, productId, yield, notes, ingredients: [{ productId, quantity, unit }] }
    this.sequence = 0;
    this.seed();
  }

  seed() {
    for (const c of SEED_CATEGORIES) {
      this.categories.set(c.id, { id: c.id, name: c.name, description: null, iconEmoji: c.iconEmoji, color: c.color, isActive: true });
    }
    const categoryOf = (id) => SEED_CATEGORIES.find((c) => c.items.includes(id))?.id ?? null;
    for (const s of DEMO_STOCK) {
      this.own.set(s.id, {
        id: s.id,
        name: s.name,
        sku: null,
        unit: SEED_UNITS[s.unit] ?? s.unit,
        imageUrl: null,
        cost: 0,
        categoryId: categoryOf(s.id),
        reorderPoint: Math.round(s.reorderPoint * 1000),
        stock: 0,
        deletedAt: null,
      });
      this.opening(s.id, Math.round(s.stockQuantity * 1000));
    }
    for (const product of this.products().values()) {
      if (product.deletedAt || !product.trackStock) continue;
      this.level(product.id, categoryOf(product.id));
      this.opening(product.id, Math.round((product.stockQuantity ?? 0) * 1000));
    }
  }

  products() {
    return this.menu.catalogOf(this.tenantId).products;
  }

  // The level record of a menu product, made when first needed; the
  // threshold a tracked product starts with is the pull's old default.
  level(productId, categoryId = null) {
    if (!this.levels.has(productId)) this.levels.set(productId, { stock: 0, reorderPoint: 5000, categoryId });
    return this.levels.get(productId);
  }

  opening(id, quantity) {
    if (quantity === 0) return;
    this.apply(id, { type: 'ADJUSTMENT', quantity, reason: OPENING_REASON, unitCost: null, notes: null, occurredAt: new Date(this.now()).toISOString() }, null);
  }

  // Every item the restaurant tracks, as stored records with a `kind`.
  items() {
    const list = [];
    for (const product of this.products().values()) {
      if (product.deletedAt || !product.trackStock) continue;
      list.push({ kind: 'menu', product, level: this.level(product.id) });
    }
    for (const item of this.own.values()) if (!item.deletedAt) list.push({ kind: 'own', item });
    return list;
  }

  find(id) {
    const item = this.own.get(id);
    if (item && !item.deletedAt) return { kind: 'own', item };
    const product = this.products().get(id);
    if (product && !product.deletedAt && !product.isCombo) return { kind: 'menu', product, level: this.level(product.id) };
    return null;
  }

  tracked(id) {
    const found = this.find(id);
    if (!found || (found.kind === 'menu' && !found.product.trackStock)) throw new HttpError(404, 'Stock item not found');
    return found;
  }

  stockOf(found) {
    return found.kind === 'own' ? found.item.stock : found.level.stock;
  }

  view(found) {
    const record = found.kind === 'own' ? found.item : found.product;
    const holder = found.kind === 'own' ? found.item : found.level;
    const category = holder.categoryId ? this.categories.get(holder.categoryId) : null;
    return {
      id: record.id,
      name: record.name,
      sku: record.sku ?? null,
      unit: record.unit ?? DEFAULT_UNIT,
      imageUrl: found.kind === 'own' ? record.imageUrl : this.menu.productOut(this.tenantId, record).imageUrl,
      stockQuantity: fromThousandths(holder.stock),
      reorderPoint: fromThousandths(holder.reorderPoint),
      cost: Number(record.cost ?? 0),
      category: category ? { id: category.id, name: category.name } : null,
      trackStock: true,
      isStockOnly: found.kind === 'own',
      updatedAt: new Date(this.now()).toISOString(),
    };
  }

  list() {
    return this.items()
      .map((found) => this.view(found))
      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : a.id < b.id ? -1 : 1));
  }

  // At or under a threshold above 0; no threshold is never low.
  low() {
    return this.list().filter((item) => item.reorderPoint > 0 && item.stockQuantity <= item.reorderPoint);
  }

  // The stock a menu product's pull shows; none for an untracked one.
  pullFields(productId) {
    const level = this.levels.get(productId);
    return level ? { stockQuantity: fromThousandths(level.stock), reorderPoint: fromThousandths(level.reorderPoint) } : null;
  }

  categoryList() {
    const counts = new Map();
    for (const found of this.items()) {
      const categoryId = found.kind === 'own' ? found.item.categoryId : found.level.categoryId;
      if (categoryId) counts.set(categoryId, (counts.get(categoryId) ?? 0) + 1);
    }
    return [...this.categories.values()].map((c) => ({ ...c, _count: { products: counts.get(c.id) ?? 0 } }));
  }

  category(id) {
    const category = this.categories.get(id);
    if (!category) throw new HttpError(404, 'Stock category not found');
    return category;
  }

  createCategory(body) {
    const category = {
      id: `scat_${crypto.randomUUID()}`,
      name: checkedText(body, 'name', { required: true, max: NAME_MAX }).trim(),
      description: checkedText(body, 'description') || null,
      iconEmoji: checkedText(body, 'iconEmoji') || null,
      color: checkedText(body, 'color') || null,
      isActive: true,
    };
    this.categories.set(category.id, category);
    return { ...category, _count: { products: 0 } };
  }

  updateCategory(id, body) {
    const category = this.category(id);
    const changes = {};
    if (body.name !== undefined) changes.name = checkedText(body, 'name', { required: true, max: NAME_MAX }).trim();
    for (const key of ['description', 'iconEmoji', 'color']) {
      if (body[key] !== undefined) changes[key] = checkedText(body, key) || null;
    }
    Object.assign(category, changes);
    return this.categoryList().find((c) => c.id === id);
  }

  // The items of a deleted category stay, without a category.
  deleteCategory(id) {
    this.category(id);
    this.categories.delete(id);
    for (const item of this.own.values()) if (item.categoryId === id) item.categoryId = null;
    for (const level of this.levels.values()) if (level.categoryId === id) level.categoryId = null;
    return { id };
  }

  checkedCategoryId(body) {
    const id = body.categoryId;
    if (id === undefined || id === null) return null;
    if (typeof id !== 'string' || !this.categories.has(id)) refuse('categoryId', 'must be a stock category id');
    return id;
  }

  // Tracking on or off for a menu product, and its threshold and unit.
  configure(productId, body) {
    const found = this.find(productId);
    if (!found) throw new HttpError(404, 'Product not found');
    if (body.trackStock !== undefined && typeof body.trackStock !== 'boolean') refuse('trackStock', 'must be true or false');
    const reorderPoint = thousandths(body.reorderPoint, 'reorderPoint', { min: 0 });
    const unit = body.unit === undefined ? undefined : checkedText(body, 'unit', { required: true, max: NAME_MAX });
    if (unit) this.checkUnitChange(productId, found, unit);
    if (found.kind === 'own') {
      if (body.trackStock === false) refuse('trackStock', 'a stock-only product is always tracked');
      found.item.reorderPoint = reorderPoint;
      if (unit) found.item.unit = unit;
      return this.view(found);
    }
    const tracking = body.trackStock ?? found.product.trackStock;
    if (!tracking) {
      found.product.trackStock = false;
      return { id: productId, trackStock: false };
    }
    found.product.trackStock = true;
    found.level.reorderPoint = reorderPoint;
    if (unit) found.product.unit = unit;
    return this.view(found);
  }

  // Quantities are kept in the item's unit and never converted: once the
  // journal or a recipe holds a quantity of it, another unit would make those
  // numbers mean something else (18 q read as 18 kq).
  checkUnitChange(productId, found, unit) {
    const current = (found.kind === 'own' ? found.item.unit : found.product.unit) ?? DEFAULT_UNIT;
    if (unit === current) return;
    const moved = this.journal.some((entry) => entry.productId === productId);
    const inRecipes = [...this.recipes.values()].filter((r) => r.ingredients.some((line) => line.productId === productId));
    if (!moved && inRecipes.length === 0) return;
    const why = moved ? 'it has stock movements' : `recipes use it (${inRecipes.map((r) => r.id).join(', ')})`;
    throw new HttpError(409, `The unit of this item cannot change from ${current} to ${unit}: ${why}`);
  }

  createProduct(body) {
    const name = checkedText(body, 'name', { required: true, max: NAME_MAX }).trim();
    const categoryId = this.checkedCategoryId(body);
    const unit = checkedText(body, 'unit', { required: true, max: NAME_MAX });
    const initial = body.initialStock === undefined || body.initialStock === null ? 0 : thousandths(body.initialStock, 'initialStock', { min: 0 });
    const reorderPoint = body.reorderPoint === undefined || body.reorderPoint === null ? 0 : thousandths(body.reorderPoint, 'reorderPoint', { min: 0 });
    const cost = checkedMoney(body, 'cost') ?? 0;
    const sku = checkedText(body, 'sku') || null;
    const item = { id: `stk_${crypto.randomUUID()}`, name, sku, unit, imageUrl: null, cost, categoryId, reorderPoint, stock: 0, deletedAt: null };
    this.own.set(item.id, item);
    this.opening(item.id, initial);
    return this.view({ kind: 'own', item });
  }

  // A movement a terminal records; gives the journal entry and whether the
  // item fell to its threshold with it.
  record(body, performedBy) {
    if (typeof body.productId !== 'string' || body.productId === '') refuse('productId', 'is required');
    const found = this.tracked(body.productId);
    const type = body.type;
    if (typeof type !== 'string' || !MOVEMENT_TYPES.includes(type)) refuse('type', `must be one of ${TERMINAL_TYPES.join(', ')}`);
    if (!TERMINAL_TYPES.includes(type)) refuse('type', `${type} is recorded by the server itself`);
    const quantity = thousandths(body.quantity, 'quantity', type === 'ADJUSTMENT' ? {} : { above: 0 });
    if (type === 'ADJUSTMENT' && (body.countedQuantity !== undefined || body.expectedStockQuantity !== undefined)) {
      const counted = thousandths(body.countedQuantity, 'countedQuantity', { min: 0 });
      const expected = thousandths(body.expectedStockQuantity, 'expectedStockQuantity');
      if (counted - expected !== quantity) refuse('quantity', 'must be the counted quantity minus the expected stock');
      if (expected !== this.stockOf(found)) throw new HttpError(409, 'The stock changed since it was counted; count again');
    }
    const unitCost = type === 'PURCHASE' ? checkedMoney(body, 'unitCost') : null;
    if (type !== 'PURCHASE' && body.unitCost !== undefined) refuse('unitCost', 'belongs only to a purchase');
    const reason = checkedText(body, 'reason');
    const notes = checkedText(body, 'notes');
    const occurredText = checkedText(body, 'occurredAt', { required: true });
    const occurredAt = new Date(occurredText);
    if (!/^\d{4}-\d{2}-\d{2}T/.test(occurredText) || Number.isNaN(occurredAt.getTime())) refuse('occurredAt', 'must be an ISO-8601 date and time');
    return this.apply(body.productId, { type, quantity, unitCost, reason, notes, occurredAt: occurredAt.toISOString() }, performedBy);
  }

  // Changes the stock and writes its journal entry, together.
  apply(id, { type, quantity, unitCost, reason, notes, occurredAt, referenceType = null, referenceId = null }, performedBy) {
    const found = this.find(id);
    const holder = found.kind === 'own' ? found.item : found.level;
    const signed = type === 'WASTE' || type === 'SALE' || type === 'TRANSFER_OUT' ? -Math.abs(quantity) : type === 'ADJUSTMENT' ? quantity : Math.abs(quantity);
    const before = holder.stock;
    const entry = {
      id: `mov_${crypto.randomUUID()}`,
      sequence: ++this.sequence,
      productId: id,
      type,
      signed,
      unitCost,
      totalCost: unitCost === null ? null : Math.round(unitCost * Math.abs(quantity) / 10) / 100,
      reason: reason || null,
      notes: notes || null,
      occurredAt,
      createdAt: new Date(this.now()).toISOString(),
      performedBy,
      referenceType,
      referenceId,
    };
    holder.stock = before + signed;
    this.journal.push(entry);
    const threshold = holder.reorderPoint;
    const crossed = threshold > 0 && before > threshold && holder.stock <= threshold;
    return { movement: this.movementView(entry), crossed, item: this.view(found) };
  }

  movementView(entry) {
    const found = this.find(entry.productId);
    const record = found ? (found.kind === 'own' ? found.item : found.product) : null;
    return {
      id: entry.id,
      productId: entry.productId,
      type: entry.type,
      quantity: fromThousandths(entry.type === 'ADJUSTMENT' ? entry.signed : Math.abs(entry.signed)),
      unitCost: entry.unitCost,
      totalCost: entry.totalCost,
      reason: entry.reason,
      notes: entry.notes,
      occurredAt: entry.occurredAt,
      createdAt: entry.createdAt,
      performedBy: entry.performedBy,
      referenceType: entry.referenceType ?? null,
      referenceId: entry.referenceId ?? null,
      supplierId: null,
      supplier: null,
      product: record ? { id: record.id, name: record.name, unit: record.unit ?? DEFAULT_UNIT } : null,
    };
  }

  // Newest first, of one type when asked.
  movements({ type, limit }) {
    const chosen = [];
    for (let i = this.journal.length - 1; i >= 0 && chosen.length < limit; i--) {
      if (!type || this.journal[i].type === type) chosen.push(this.movementView(this.journal[i]));
    }
    return chosen;
  }

  // The signed sum of an item's journal, in thousandths.
  journalSum(id) {
    return this.journal.filter((e) => e.productId === id).reduce((sum, e) => sum + e.signed, 0);
  }

  recipeView(recipe) {
    const product = this.products().get(recipe.productId);
    return {
      id: recipe.id,
      productId: recipe.productId,
      yieldQuantity: fromThousandths(recipe.yield),
      notes: recipe.notes,
      ingredients: recipe.ingredients.map((line) => {
        const found = this.find(line.productId);
        const record = found ? (found.kind === 'own' ? found.item : found.product) : null;
        return {
          productId: line.productId,
          quantity: fromThousandths(line.quantity),
          unit: line.unit,
          product: record ? { id: record.id, name: record.name, unit: record.unit ?? DEFAULT_UNIT } : null,
        };
      }),
      product: product && !product.deletedAt ? { id: product.id, name: product.name } : null,
      createdAt: recipe.createdAt,
      updatedAt: recipe.updatedAt,
    };
  }

  recipeList() {
    return [...this.recipes.values()].map((r) => this.recipeView(r));
  }

  recipe(id) {
    const recipe = this.recipes.get(id);
    if (!recipe) throw new HttpError(404, 'Recipe not found');
    return recipe;
  }

  // The names of the products whose recipes take the item (their ids when
  // the product is gone).
  recipesUsing(itemId) {
    return [...this.recipes.values()]
      .filter((r) => r.ingredients.some((line) => line.productId === itemId))
      .map((r) => this.products().get(r.productId)?.name ?? r.productId);
  }

  checkedYield(body) {
    return thousandths(body.yieldQuantity, 'yieldQuantity', { above: 0 });
  }

  // The lines of a recipe of `productId`: tracked items of this restaurant,
  // each once, never the product itself, above 0 with at most three
  // decimals, in the item's own unit when one is named.
  checkedIngredients(body, productId) {
    const lines = body.ingredients;
    if (!Array.isArray(lines)) refuse('ingredients', 'must be a list');
    const seen = new Set();
    return lines.map((line, index) => {
      const at = `ingredients[${index}]`;
      if (line === null || typeof line !== 'object' || Array.isArray(line)) refuse(at, 'must be an object');
      const id = line.productId;
      if (typeof id !== 'string' || id === '') refuse(`${at}.productId`, 'is required');
      if (id === productId) refuse(`${at}.productId`, 'cannot be the recipe\'s own product');
      const found = this.find(id);
      if (!found || (found.kind === 'menu' && !found.product.trackStock)) refuse(`${at}.productId`, 'must be a tracked stock item');
      if (seen.has(id)) refuse(`${at}.productId`, 'is already in this recipe');
      seen.add(id);
      const quantity = thousandths(line.quantity, `${at}.quantity`, { above: 0 });
      const itemUnit = (found.kind === 'own' ? found.item.unit : found.product.unit) ?? DEFAULT_UNIT;
      if (line.unit !== undefined && line.unit !== null && line.unit !== itemUnit) refuse(`${at}.unit`, `must be the item's unit (${itemUnit})`);
      return { productId: id, quantity, unit: itemUnit };
    });
  }

  createRecipe(body) {
    const productId = body.productId;
    const product = typeof productId === 'string' ? this.products().get(productId) : null;
    if (!product || product.deletedAt) refuse('productId', 'must be a product of the menu');
    const yieldQuantity = this.checkedYield(body);
    const notes = checkedText(body, 'notes') || null;
    const ingredients = this.checkedIngredients(body, productId);
    if ([...this.recipes.values()].some((r) => r.productId === productId)) {
      throw new HttpError(409, 'Unique constraint failed on the fields: (`productId`): this product already has a recipe');
    }
    const at = new Date(this.now()).toISOString();
    const recipe = { id: `rcp_${crypto.randomUUID()}`, productId, yield: yieldQuantity, notes, ingredients, createdAt: at, updatedAt: at };
    this.recipes.set(recipe.id, recipe);
    return this.recipeView(recipe);
  }

  // A recipe stays with the product it was made for; the keys sent replace theirs.
  updateRecipe(id, body) {
    const recipe = this.recipe(id);
    if (body.productId !== undefined && body.productId !== recipe.productId) refuse('productId', 'cannot be changed');
    const changes = {};
    if (body.yieldQuantity !== undefined) changes.yield = this.checkedYield(body);
    if (body.notes !== undefined) changes.notes = checkedText(body, 'notes') || null;
    if (body.ingredients !== undefined) changes.ingredients = this.checkedIngredients(body, recipe.productId);
    Object.assign(recipe, changes, { updatedAt: new Date(this.now()).toISOString() });
    return this.recipeView(recipe);
  }

  deleteRecipe(id) {
    this.recipe(id);
    this.recipes.delete(id);
    return { id };
  }

  // Takes the stock of the order's lines not taken before; gives the items
  // that fell to their threshold with it.
  takeSale(order) {
    const crossedItems = [];
    const occurredAt = new Date(this.now()).toISOString();
    for (const line of order.items) {
      const key = `${order.id} ${line.id}`;
      if (this.taken.has(key)) continue;
      this.taken.add(key);
      const lineQuantity = lineThousandths(line.quantity);
      if (lineQuantity === null || lineQuantity <= 0) continue;
      const recipe = [...this.recipes.values()].find((r) => r.productId === line.productId);
      const takes = recipe
        ? recipe.ingredients.map((i) => [i.productId, roundedQuotient(BigInt(i.quantity) * BigInt(lineQuantity), BigInt(recipe.yield))])
        : [[line.productId, lineQuantity]];
      for (const [id, quantity] of takes) {
        const found = this.find(id);
        if (!found || (found.kind === 'menu' && !found.product.trackStock) || quantity === 0) continue;
        const { crossed, item } = this.apply(
          id,
          { type: 'SALE', quantity, unitCost: null, reason: `Sifariş #${order.orderNumber}`, notes: null, occurredAt, referenceType: 'ORDER', referenceId: order.id },
          null,
        );
        if (crossed) crossedItems.push(item);
      }
    }
    return crossedItems;
  }

  // Generated items and movements for tests and benchmarks: `items` stock-only
  // items spread over `categories` new categories, then `movements` purchases
  // and waste spread over them.
  seedGenerated({ items, movements, categories }) {
    const categoryIds = [];
    for (let c = 0; c < categories; c++) categoryIds.push(this.createCategory({ name: `Qrup ${c + 1}` }).id);
    const ids = [];
    for (let i = 0; i < items; i++) {
      const item = this.createProduct({
        name: `Xammal ${String(i + 1).padStart(5, '0')}`,
        unit: i % 2 === 0 ? 'kq' : 'ədəd',
        sku: `SKU-${i + 1}`,
        categoryId: categoryIds.length > 0 && i % 10 !== 0 ? categoryIds[i % categoryIds.length] : null,
        initialStock: (i % 50) + 0.5,
        reorderPoint: i % 7,
      });
      ids.push(item.id);
    }
    const at = new Date(this.now()).toISOString();
    for (let m = 0; m < movements && ids.length > 0; m++) {
      const id = ids[m % ids.length];
      const waste = m % 3 === 0;
      this.apply(id, { type: waste ? 'WASTE' : 'PURCHASE', quantity: waste ? 125 : 1250, unitCost: null, reason: null, notes: null, occurredAt: at }, null);
    }
    return { items: ids.length, movements, categories: categoryIds.length };
  }
}

// A line's quantity in thousandths, from its shortest decimal form; none
// when it is no number.
function lineThousandths(value) {
  if (typeof value !== 'number' || !Number.isFinite(value) || Math.abs(value) > QUANTITY_MAX) return null;
  return Math.round(Number((value * 1000).toPrecision(15)));
}

// n / d rounded half away from zero, d > 0, as a Number.
function roundedQuotient(n, d) {
  const magnitude = ((n < 0n ? -n : n) * 2n + d) / (2n * d);
  return Number(n < 0n ? -magnitude : magnitude);
}

// The stock a paid order's lines use up, with "inventory.low" for each item
// that fell to its threshold.
function takeStockForSale({ states, menu, now, emitToTenant }, tenantId, order) {
  const book = stockBookOf(states, menu, tenantId, now);
  for (const item of book.takeSale(order)) {
    emitToTenant(tenantId, 'inventory.low', {
      productId: item.id,
      name: item.name,
      currentStock: item.stockQuantity,
      reorderPoint: item.reorderPoint,
      unit: item.unit,
    });
  }
}

function stockBookOf(states, menu, tenantId, now) {
  const state = states.of(tenantId);
  state.stockBook ??= new StockBook({ tenantId, menu, now });
  return state.stockBook;
}

module.exports = { StockBook, stockBookOf, takeStockForSale, thousandths, MOVEMENT_TYPES, NAME_MAX, TEXT_MAX };
