'use strict';

// The restaurant's expenses and their categories, for the managers only
// (OWNER, MANAGER, ADMIN, SUPER_ADMIN); the restaurant is always the token's.
// Amounts are kept in whole qəpik: one above 0 with at most two decimals, else
// 400. An expense's date comes without a zone and is read on the restaurant's
// wall clock (VELMORA_DEMO_TZ); the list's bounds are UTC instants. Each new
// expense and category is journalled (journal.js).

const crypto = require('node:crypto');
const { readJsonObject, HttpError } = require('../http');
const { requireRole, MANAGERS } = require('../roles');
const { refuse, requiredText, optionalText, requiredBoolean } = require('../fields');
const { recordAudit } = require('../journal');
const { instantOf } = require('./reports');

const MAX_EXPENSES = 100;
const PAYMENT_METHODS = ['CASH', 'CARD', 'BANK_TRANSFER', 'OTHER'];
const UTC_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?Z$/;
const WALL_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$/;
const COLOUR = /^#[0-9A-Fa-f]{6}$/;

function oneParam(url, name) {
  const values = url.searchParams.getAll(name);
  if (values.length > 1) throw new HttpError(400, `"${name}" is given more than once`);
  return values.length === 1 ? values[0] : null;
}

function utcParam(url, name) {
  const text = oneParam(url, name);
  const at = text !== null && UTC_INSTANT.test(text) ? Date.parse(text) : NaN;
  if (Number.isNaN(at)) throw new HttpError(400, `"${name}" must be an ISO-8601 UTC date and time ending in "Z"`);
  return at;
}

function limitParam(url) {
  const text = oneParam(url, 'limit');
  if (text === null) return MAX_EXPENSES;
  const value = /^\d+$/.test(text) ? Number(text) : NaN;
  if (!(value >= 1 && value <= MAX_EXPENSES)) throw new HttpError(400, `"limit" must be a whole number from 1 to ${MAX_EXPENSES}`);
  return value;
}

// A JSON number above 0 with at most two decimals, as whole qəpik.
function qepikOf(body) {
  const amount = body.amount;
  if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0) refuse('amount', 'must be a number above 0');
  if (!/^\d+(\.\d{1,2})?$/.test(String(amount))) refuse('amount', 'must have at most two decimals');
  const qepik = Math.round(amount * 100);
  if (!Number.isSafeInteger(qepik)) refuse('amount', 'is too large');
  return qepik;
}

// A zone-less wall-clock time on the restaurant's clock, as an instant.
function wallTimeOf(body, key) {
  const text = requiredText(body, key, { strict: true });
  const m = WALL_TIME.exec(text);
  if (!m) refuse(key, 'must be a date and time without a zone ("2026-03-12T00:00:00.000")');
  const [year, month, day, hour, minute, second = 0, fraction = '0'] = m.slice(1).map((v, i) => (i === 6 ? v : v === undefined ? undefined : Number(v)));
  const check = new Date(Date.UTC(year, month - 1, day, hour, minute, second));
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day || hour > 23 || minute > 59 || second > 59) {
    refuse(key, 'is no date and time');
  }
  const ms = Number((fraction || '0').padEnd(3, '0'));
  return instantOf({ year, month, day, hour, minute, second, ms }, process.env.VELMORA_DEMO_TZ || 'Asia/Baku');
}

function expenseJson(expense, book) {
  const category = book.categories.find((c) => c.id === expense.categoryId) || null;
  return {
    id: expense.id,
    categoryId: expense.categoryId,
    category: category && { ...category },
    amount: expense.qepik / 100,
    expenseDate: new Date(expense.expenseAt).toISOString(),
    note: expense.note,
    paymentMethod: expense.paymentMethod,
    affectsCash: expense.affectsCash,
    invoiceImageUrl: expense.invoiceImageUrl,
    createdById: expense.createdById,
    createdByName: expense.createdByName,
    createdAt: expense.createdAt,
  };
}

function routes({ states, now }) {
  const bookOf = (auth) => states.of(auth.tenant.id).expenses;
  const managed = (handler) => ({
    auth: true,
    handler: async (context) => {
      requireRole(context.auth, MANAGERS);
      return handler(context);
    },
  });
  const journal = (req, auth, entityType, entityId, changes) =>
    recordAudit(states, { tenantId: auth.tenant.id, actor: auth.user, req, action: 'CREATE', entityType, entityId, changes, at: now() });

  return {
    'GET /expenses': managed(({ auth, url }) => {
      const from = utcParam(url, 'from');
      const to = utcParam(url, 'to');
      if (from > to) throw new HttpError(400, '"from" must not be after "to"');
      const limit = limitParam(url);
      const book = bookOf(auth);
      const items = book.items
        .filter((e) => e.expenseAt >= from && e.expenseAt <= to)
        .sort((a, b) => b.expenseAt - a.expenseAt || b.seq - a.seq)
        .slice(0, limit)
        .map((e) => expenseJson(e, book));
      return [200, { data: items }];
    }),

    'POST /expenses': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      const book = bookOf(auth);
      const categoryId = requiredText(body, 'categoryId', { strict: true });
      const qepik = qepikOf(body);
      const expenseAt = wallTimeOf(body, 'expenseDate');
      const note = optionalText(body, 'note');
      const paymentMethod = requiredText(body, 'paymentMethod', { strict: true });
      if (!PAYMENT_METHODS.includes(paymentMethod)) refuse('paymentMethod', `must be one of ${PAYMENT_METHODS.join(', ')}`);
      const affectsCash = requiredBoolean(body, 'affectsCash');
      const invoiceImageUrl = optionalText(body, 'invoiceImageUrl');
      if (!book.categories.some((c) => c.id === categoryId)) throw new HttpError(404, 'Expense category not found');
      const expense = {
        id: `exp_${crypto.randomUUID()}`,
        seq: book.items.length,
        categoryId,
        qepik,
        expenseAt,
        note: note === undefined || note.trim() === '' ? null : note,
        paymentMethod,
        affectsCash,
        invoiceImageUrl: invoiceImageUrl ?? null,
        createdById: auth.user.id,
        createdByName: auth.user.fullName,
        createdAt: new Date(now()).toISOString(),
      };
      book.items.push(expense);
      const answer = expenseJson(expense, book);
      journal(req, auth, 'expense', expense.id, answer);
      return [201, { data: answer }];
    }),

    'GET /expense-categories': managed(({ auth }) => [200, { data: bookOf(auth).categories.map((c) => ({ ...c })) }]),

    'POST /expense-categories': managed(async ({ req, auth }) => {
      const body = await readJsonObject(req);
      const book = bookOf(auth);
      const name = requiredText(body, 'name', { strict: true }).trim();
      const color = requiredText(body, 'color', { strict: true });
      if (!COLOUR.test(color)) refuse('color', 'must be "#" and six hexadecimal digits');
      const category = { id: `exc_${crypto.randomUUID()}`, name, color };
      book.categories.push(category);
      journal(req, auth, 'expense_category', category.id, category);
      return [201, { data: { ...category } }];
    }),
  };
}

module.exports = { name: 'expenses', routes };
