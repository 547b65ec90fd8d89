'use strict';

// Staff roles, their ranks and who may change what. A request's role is
// always its token's member's.
//
// Ranks: SUPER_ADMIN > OWNER > ADMIN > MANAGER > every other role. Only the
// four top roles manage staff, and only accounts whose present and new roles
// rank no higher than their own, so nobody raises anyone above themselves.

const { HttpError } = require('./http');

const ROLE_RANKS = {
  SUPER_ADMIN: 4,
  OWNER: 3,
  ADMIN: 2,
  MANAGER: 1,
  CASHIER: 0,
  WAITER: 0,
  KITCHEN: 0,
  RECEPTION: 0,
};

const ROLES = Object.keys(ROLE_RANKS);

// Who may add, change and delete staff accounts.
const STAFF_WRITERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER'];

// Who may read and add customers and couriers at the till: every role but the
// kitchen's.
const SELLING_ROLES = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER', 'CASHIER', 'WAITER', 'RECEPTION'];

// Who may change the print set-up the terminals share (the waiter-printer
// terminal, a terminal's printer set-up).
const PRINT_SETTINGS_WRITERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER'];

// The managers: who may refund payments.
const MANAGERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER'];

// Who may free a table (close its bill as cash); others only with their own
// canFreeTable grant.
const TABLE_FREERS = ['OWNER', 'MANAGER', 'ADMIN', 'SUPER_ADMIN', 'CASHIER'];

// Who may change the menu's categories and products and upload its pictures.
const CATALOG_WRITERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN', 'MANAGER', 'CASHIER'];

// Who may change the restaurant's settings (features, end-of-day hour).
const SETTINGS_WRITERS = ['SUPER_ADMIN', 'OWNER', 'ADMIN'];

function isRole(code) {
  return typeof code === 'string' && Object.hasOwn(ROLE_RANKS, code);
}

function requireRole(auth, allowed) {
  if (!allowed.includes(auth.user.role)) throw new HttpError(403, 'Your role may not do this');
}

// Whether a member of role `writer` may touch an account of role `role`
// (its present role, or the one it is given).
function outranksOrEquals(writer, role) {
  return isRole(writer) && isRole(role) && ROLE_RANKS[role] <= ROLE_RANKS[writer];
}

module.exports = { ROLES, ROLE_RANKS, STAFF_WRITERS, CATALOG_WRITERS, SELLING_ROLES, MANAGERS, TABLE_FREERS, SETTINGS_WRITERS, PRINT_SETTINGS_WRITERS, isRole, requireRole, outranksOrEquals };
