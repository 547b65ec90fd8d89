'use strict';

const fs = require('node:fs');
const path = require('node:path');

// The one demo restaurant the server starts with. Everything lives in memory
// and is rebuilt on every start. The owner's password can be replaced through
// VELMORA_DEMO_OWNER_PASSWORD; the default is the one the README gives.

const DEFAULT_OWNER_PASSWORD = 'demo1234';

function demoSeed(env = process.env) {
  return {
    tenants: [
      {
        id: 'tnt_demo_0001',
        slug: 'velmora-demo',
        name: 'Velmora Demo Bistro',
        features: {
          loyalty: { enabled: true, autoAward: true, allowRedeem: true, pointsPerManat: 1 },
          delivery: { enabled: true },
          takeaway: { enabled: true },
          reservations: { enabled: false },
          qrMenu: { enabled: true },
          autoAccept: { qrMenu: false, waiter: false },
        },
        users: [
          {
            id: 'usr_demo_owner',
            email: 'owner@velmora-demo.test',
            password: env.VELMORA_DEMO_OWNER_PASSWORD || DEFAULT_OWNER_PASSWORD,
            fullName: 'Aysel Owner',
            role: 'OWNER',
            pin: '1111',
            canAcceptPayment: true,
            canFreeTable: true,
          },
          {
            id: 'usr_demo_manager',
            email: 'manager@velmora-demo.test',
            fullName: 'Murad Manager',
            role: 'MANAGER',
            pin: '2222',
            canAcceptPayment: true,
            canFreeTable: true,
          },
          {
            id: 'usr_demo_cashier',
            email: 'cashier@velmora-demo.test',
            fullName: 'Leyla Cashier',
            role: 'CASHIER',
            pin: '3333',
            canAcceptPayment: true,
            canFreeTable: false,
          },
          {
            id: 'usr_demo_waiter',
            email: 'waiter@velmora-demo.test',
            fullName: 'Orxan Waiter',
            role: 'WAITER',
            pin: '4444',
            canAcceptPayment: false,
            canFreeTable: false,
          },
          {
            id: 'usr_demo_kitchen',
            email: 'kitchen@velmora-demo.test',
            fullName: 'Nigar Kitchen',
            role: 'KITCHEN',
            pin: '5555',
            canAcceptPayment: false,
            canFreeTable: false,
          },
        ],
      },
    ],
  };
}

// The demo menu and floor plan, the file the terminal's tests load too.
function demoCatalog() {
  return JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'seed', 'catalog.json'), 'utf8'));
}

module.exports = { demoSeed, demoCatalog, DEFAULT_OWNER_PASSWORD };
