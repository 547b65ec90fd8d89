'use strict';

// The restaurant's staff accounts: the list every signed-in terminal reads
// (tips' recipient picker, staff screen) and the changes a manager or above
// makes (roles.js: who may touch which account). The restaurant is always the
// token's; a member of another restaurant is as unknown as one that never was.
// PINs and passwords are kept only as hashes and are never answered nor logged.

const { HttpError, readJsonObject } = require('../http');
const { refuse, requiredText, optionalText, optionalBoolean } = require('../fields');
const { ROLES, STAFF_WRITERS, isRole, requireRole, outranksOrEquals } = require('../roles');

const MIN_PASSWORD_LENGTH = 4;

function memberJson(user) {
  return {
    id: user.id,
    fullName: user.fullName,
    email: user.email,
    role: user.role,
    isActive: user.isActive !== false,
    canAcceptPayment: user.canAcceptPayment,
  };
}

function fullNameOf(body, { required }) {
  if (body.fullName === undefined && !required) return undefined;
  return requiredText(body, 'fullName').trim();
}

function roleOf(body, { required }) {
  if (body.role === undefined && !required) return undefined;
  if (!isRole(body.role)) refuse('role', `must be one of ${ROLES.join(', ')}`);
  return body.role;
}

// Left out, null or empty: no PIN given (a change keeps the present one).
function pinOf(body, { required }) {
  const pin = body.pin;
  if ((pin === undefined || pin === null || pin === '') && !required) return undefined;
  if (typeof pin !== 'string' || !/^[0-9]{4}$/.test(pin)) refuse('pin', 'must be exactly four digits');
  return pin;
}

// Left out, null or empty: no password given (a change keeps the present one).
function passwordOf(body) {
  const password = optionalText(body, 'password');
  if (password === undefined || password === '') return undefined;
  if (password.length < MIN_PASSWORD_LENGTH) refuse('password', `must be at least ${MIN_PASSWORD_LENGTH} characters`);
  return password;
}

function emailOf(body) {
  const email = optionalText(body, 'email');
  return email === undefined ? undefined : email.trim();
}

function routes({ store, onLogout }) {
  function memberOf(tenant, id) {
    const user = tenant.users.find((u) => u.id === id);
    if (!user) throw new HttpError(404, 'Staff member not found');
    return user;
  }

  function requireRank(writer, role) {
    if (!outranksOrEquals(writer.role, role)) throw new HttpError(403, 'You may not manage an account of a higher role than yours');
  }

  function ownersOf(tenant) {
    return tenant.users.filter((u) => u.role === 'OWNER').length;
  }

  // The e-mail and PIN each name one member of the restaurant.
  function requireUnique(tenant, { email, pin }, except = null) {
    if (email !== undefined && store.emailTaken(tenant, email, except)) {
      throw new HttpError(409, 'Another staff member already has this e-mail');
    }
    if (pin !== undefined && store.pinTaken(tenant, pin, except)) {
      throw new HttpError(409, 'Another staff member already has this PIN');
    }
  }

  return {
    'GET /hr/employees': {
      auth: true,
      handler: ({ auth }) => [200, { data: auth.tenant.users.map(memberJson) }],
    },

    'POST /hr/employees': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, STAFF_WRITERS);
        const body = await readJsonObject(req);
        const fields = {
          fullName: fullNameOf(body, { required: true }),
          email: emailOf(body),
          role: roleOf(body, { required: true }),
          pin: pinOf(body, { required: true }),
          password: passwordOf(body),
          canAcceptPayment: optionalBoolean(body, 'canAcceptPayment'),
        };
        requireRank(auth.user, fields.role);
        requireUnique(auth.tenant, fields);
        return [201, { data: memberJson(store.addUser(auth.tenant, fields)) }];
      },
    },

    'PATCH /hr/employees/:id': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        requireRole(auth, STAFF_WRITERS);
        const body = await readJsonObject(req);
        // Everything is checked before anything changes.
        const changes = {
          fullName: fullNameOf(body, { required: false }),
          email: emailOf(body),
          role: roleOf(body, { required: false }),
          pin: pinOf(body, { required: false }),
          password: passwordOf(body),
          canAcceptPayment: optionalBoolean(body, 'canAcceptPayment'),
        };
        const member = memberOf(auth.tenant, params.id);
        requireRank(auth.user, member.role);
        if (changes.role !== undefined) requireRank(auth.user, changes.role);
        if (member.role === 'OWNER' && changes.role !== undefined && changes.role !== 'OWNER' && ownersOf(auth.tenant) === 1) {
          throw new HttpError(409, 'The restaurant\'s last owner must stay an owner');
        }
        requireUnique(auth.tenant, changes, member);
        store.updateUser(member, changes);
        return [200, { data: memberJson(member) }];
      },
    },

    'DELETE /hr/employees/:id': {
      auth: true,
      handler: ({ req, auth, params }) => {
        req.resume(); // no body is read
        requireRole(auth, STAFF_WRITERS);
        const member = memberOf(auth.tenant, params.id);
        requireRank(auth.user, member.role);
        if (member === auth.user) throw new HttpError(409, 'You cannot delete your own account');
        if (member.role === 'OWNER' && ownersOf(auth.tenant) === 1) {
          throw new HttpError(409, 'The restaurant\'s last owner cannot be deleted');
        }
        // Their terminals lose their tokens and their realtime sockets with them.
        store.removeUser(auth.tenant, member).forEach(onLogout);
        return [200, { data: { id: member.id, deleted: true } }];
      },
    },
  };
}

module.exports = { name: 'staff', routes };
