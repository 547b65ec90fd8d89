'use strict';

// The restaurant's audit as its owners read it: the summary of a period with
// the patterns worth a look, the journal (journal.js) page by page, the staff
// sign-in sessions and the journal as a CSV file. Reading only: nothing here
// writes, and every other method on these paths is a 405. Only the owners and
// administrators; the restaurant is always the token's, and so is the CSV's
// (no address without a token opens it).

const { HttpError } = require('../http');
const { requireRole } = require('../roles');
const { instantOf, wallAt } = require('./reports');

const AUDIT_READERS = ['OWNER', 'ADMIN', 'SUPER_ADMIN'];
const MAX_PAGE = 200;
const DEFAULT_PAGE = 50;
// An instant with a date, a time and a zone ("Z" or an offset).
const AUDIT_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})$/;

const PIN_FAILS = { count: 3, windowMs: 10 * 60 * 1000 };
const DELETIONS = { count: 5, windowMs: 60 * 60 * 1000 };
const DELETING_ACTIONS = new Set(['DELETE', 'SOFT_DELETE']);

function singleParam(url, name) {
  const values = url.searchParams.getAll(name);
  if (values.length > 1) throw new HttpError(400, `"${name}" is given more than once`);
  return values.length === 1 ? values[0] : null;
}

function instantParam(url, name) {
  const text = singleParam(url, name);
  const at = text !== null && AUDIT_INSTANT.test(text) ? Date.parse(text) : NaN;
  if (Number.isNaN(at)) throw new HttpError(400, `"${name}" must be an ISO-8601 date and time with its zone`);
  return at;
}

function wholeParam(url, name, { min, max, fallback }) {
  const text = singleParam(url, name);
  if (text === null) return fallback;
  const value = /^\d+$/.test(text) ? Number(text) : NaN;
  if (!Number.isSafeInteger(value) || value < min || value > max) {
    throw new HttpError(400, `"${name}" must be a whole number from ${min} to ${max}`);
  }
  return value;
}

// The period's start in the restaurant's zone (VELMORA_DEMO_TZ, as the
// reports read it): today's midnight; that midnight a week (7 × 24 hours)
// before; or midnight of the same day of the previous month, a day the month
// lacks rolling into the next.
function periodStart(period, now) {
  const zone = process.env.VELMORA_DEMO_TZ || 'Asia/Baku';
  const { year, month, day } = wallAt(now, zone);
  const midnight = instantOf({ year, month, day }, zone);
  if (period === 'today') return midnight;
  if (period === 'week') return midnight - 7 * 24 * 60 * 60 * 1000;
  if (period === 'month') {
    const earlier = new Date(Date.UTC(year, month - 2, day));
    return instantOf({ year: earlier.getUTCFullYear(), month: earlier.getUTCMonth() + 1, day: earlier.getUTCDate() }, zone);
  }
  throw new HttpError(400, '"period" must be "today", "week" or "month"');
}

// Whether `count` of the times (ascending) fall within one window.
function firstBurst(times, { count, windowMs }) {
  for (let i = 0; i + count - 1 < times.length; i++) {
    if (times[i + count - 1] - times[i] <= windowMs) return times[i + count - 1];
  }
  return null;
}

// The patterns of the period: failed PIN sign-ins close together (high),
// one member's deletions and voids close together (medium).
function anomaliesOf(entries) {
  const found = [];
  const pinFails = entries.filter((e) => e.action === 'PIN_LOGIN_FAIL').map((e) => Date.parse(e.createdAt));
  const pinAt = firstBurst(pinFails, PIN_FAILS);
  if (pinAt !== null) {
    found.push({
      userId: null,
      userEmail: null,
      action: 'PIN_LOGIN_FAIL',
      count: pinFails.length,
      severity: 'high',
      detectedAt: new Date(pinAt).toISOString(),
      reason: `${PIN_FAILS.count} failed PIN sign-ins within 10 minutes`,
    });
  }
  const byActor = new Map();
  for (const e of entries) {
    if (!DELETING_ACTIONS.has(e.action) || e.actorId === null) continue;
    if (!byActor.has(e.actorId)) byActor.set(e.actorId, { email: e.actorEmail, times: [] });
    byActor.get(e.actorId).times.push(Date.parse(e.createdAt));
  }
  for (const [actorId, { email, times }] of byActor) {
    const at = firstBurst(times, DELETIONS);
    if (at === null) continue;
    found.push({
      userId: actorId,
      userEmail: email,
      action: 'DELETE',
      count: times.length,
      severity: 'medium',
      detectedAt: new Date(at).toISOString(),
      reason: `${DELETIONS.count} deletions or voids within an hour`,
    });
  }
  return found;
}

function countsBy(entries, keyOf, shape) {
  const counts = new Map();
  for (const e of entries) {
    const key = keyOf(e);
    if (!counts.has(key)) counts.set(key, { ...shape(e), count: 0 });
    counts.get(key).count += 1;
  }
  return [...counts.values()].sort((a, b) => b.count - a.count);
}

// A CSV cell: always quoted, quotes doubled, and a cell a spreadsheet would
// read as a formula starts with an apostrophe.
function csvCell(value) {
  let text = value === null || value === undefined ? '' : typeof value === 'string' ? value : JSON.stringify(value);
  if (/^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return `"${text.replace(/"/g, '""')}"`;
}

const CSV_COLUMNS = ['createdAt', 'actorEmail', 'action', 'entityType', 'entityId', 'ipAddress', 'userAgent', 'changes'];

function routes({ states, store, now }) {
  // The tenant's entries since `from`, newest first, narrowed by action and search.
  function entriesOf(auth, url) {
    const from = instantParam(url, 'from');
    const action = singleParam(url, 'action');
    const search = (singleParam(url, 'search') || '').trim().toLowerCase();
    const matches = (e) =>
      search === '' ||
      [e.actorEmail, e.actorId, e.entityId, e.id].some((v) => typeof v === 'string' && v.toLowerCase().includes(search));
    return states
      .of(auth.tenant.id)
      .audit.filter((e) => Date.parse(e.createdAt) >= from && (action === null || e.action === action) && matches(e))
      .reverse();
  }

  function reader(handler) {
    return {
      auth: true,
      handler: (args) => {
        requireRole(args.auth, AUDIT_READERS);
        return handler(args);
      },
    };
  }

  return {
    'GET /audit/tenant/summary': reader(({ auth, url }) => {
      const period = singleParam(url, 'period') || 'today';
      const from = periodStart(period, now());
      const entries = states.of(auth.tenant.id).audit.filter((e) => Date.parse(e.createdAt) >= from);
      return [
        200,
        {
          data: {
            period,
            from: new Date(from).toISOString(),
            total: entries.length,
            byAction: countsBy(entries, (e) => e.action, (e) => ({ action: e.action })),
            byUser: countsBy(
              entries.filter((e) => e.actorId !== null),
              (e) => e.actorId,
              (e) => ({ userId: e.actorId, userEmail: e.actorEmail }),
            ),
            anomalies: anomaliesOf(entries),
          },
        },
      ];
    }),

    'GET /audit/tenant/logs': reader(({ auth, url }) => {
      const limit = wholeParam(url, 'limit', { min: 1, max: MAX_PAGE, fallback: DEFAULT_PAGE });
      const offset = wholeParam(url, 'offset', { min: 0, max: Number.MAX_SAFE_INTEGER, fallback: 0 });
      const entries = entriesOf(auth, url);
      return [200, { data: { items: entries.slice(offset, offset + limit), total: entries.length } }];
    }),

    'GET /audit/tenant/sessions': reader(({ auth, url }) => {
      const from = instantParam(url, 'from');
      const limit = wholeParam(url, 'limit', { min: 1, max: MAX_PAGE, fallback: DEFAULT_PAGE });
      const sessions = store.staffSessions
        .filter((s) => s.tenantId === auth.tenant.id && Date.parse(s.loginAt) >= from)
        .reverse()
        .slice(0, limit)
        .map((s) => {
          const user = auth.tenant.users.find((u) => u.id === s.userId);
          const durationSec = s.logoutAt === null ? null : Math.floor((Date.parse(s.logoutAt) - Date.parse(s.loginAt)) / 1000);
          return {
            id: s.id,
            userId: s.userId,
            user: user ? { fullName: user.fullName, email: user.email, role: user.role } : null,
            loginAt: s.loginAt,
            logoutAt: s.logoutAt,
            durationSec,
          };
        });
      return [200, { data: sessions }];
    }),

    'GET /audit/tenant/export.csv': {
      auth: true,
      raw: true,
      handler: ({ auth, url, res }) => {
        requireRole(auth, AUDIT_READERS);
        const entries = entriesOf(auth, url);
        const lines = [CSV_COLUMNS.map(csvCell).join(',')];
        for (const e of entries) lines.push(CSV_COLUMNS.map((c) => csvCell(e[c])).join(','));
        const text = lines.join('\r\n') + '\r\n';
        res.writeHead(200, {
          'Content-Type': 'text/csv; charset=utf-8',
          'Content-Length': Buffer.byteLength(text),
          'Content-Disposition': 'attachment; filename="audit.csv"',
          'Cache-Control': 'no-store',
        });
        res.end(text);
        return 200;
      },
    },
  };
}

module.exports = { name: 'audit', routes, periodStart, csvCell };
