'use strict';

// The restaurant's couriers, added at the tills (none at start). Every route
// is for the token's restaurant and its selling roles.

const crypto = require('node:crypto');
const { readJsonObject } = require('../http');
const { refuse, requiredText, optionalText } = require('../fields');
const { SELLING_ROLES, requireRole } = require('../roles');

const VEHICLE_TYPES = ['motorcycle', 'car', 'bike', 'foot'];
const MIN_PHONE_LENGTH = 5;

function routes({ states }) {
  return {
    'GET /couriers': {
      auth: true,
      handler: ({ auth }) => {
        requireRole(auth, SELLING_ROLES);
        return [200, { data: structuredClone(states.of(auth.tenant.id).couriers) }];
      },
    },

    'POST /couriers': {
      auth: true,
      handler: async ({ req, auth }) => {
        requireRole(auth, SELLING_ROLES);
        const body = await readJsonObject(req);
        const fullName = requiredText(body, 'fullName').trim();
        const phone = requiredText(body, 'phone').trim();
        if (phone.length < MIN_PHONE_LENGTH) refuse('phone', `must have at least ${MIN_PHONE_LENGTH} characters`);
        const vehicleType = body.vehicleType ?? 'motorcycle';
        if (!VEHICLE_TYPES.includes(vehicleType)) refuse('vehicleType', `must be one of ${VEHICLE_TYPES.join(', ')}`);
        const plate = optionalText(body, 'vehiclePlate');
        const courier = {
          id: `cou_${crypto.randomUUID()}`,
          fullName,
          phone,
          vehicleType,
          ...(plate === undefined || plate.trim() === '' ? {} : { vehiclePlate: plate.trim() }),
          isActive: true,
        };
        states.of(auth.tenant.id).couriers.push(courier);
        return [201, { data: structuredClone(courier) }];
      },
    },
  };
}

module.exports = { name: 'couriers', routes, VEHICLE_TYPES };
