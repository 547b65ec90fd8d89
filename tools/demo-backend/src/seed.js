'use strict';

const fs = require('node:fs');
const path = require('node:path');

// The one demo restaurant the server starts with, and what every restaurant
// starts with. Everything lives in memory and is rebuilt on every start. The
// owner's password can be replaced through VELMORA_DEMO_OWNER_PASSWORD; the
// default is the one the README gives.

const DEFAULT_OWNER_PASSWORD = 'demo1234';
// The kitchen display signs in as the kitchen's account; VELMORA_DEMO_KITCHEN_PASSWORD replaces it.
const DEFAULT_KITCHEN_PASSWORD = 'kitchen1234';
const DEMO_TENANT_ID = 'tnt_demo_0001';

// The restaurant a control route acts on: the one it names, else the demo's.
function controlTenant(named) {
  return typeof named === 'string' && named !== '' ? named : DEMO_TENANT_ID;
}

// The stock items each restaurant starts with (the low-stock list).
const DEMO_STOCK = [
  { id: 'stk_milk', name: 'Süd', unit: 'l', stockQuantity: 2.5, reorderPoint: 5 },
  { id: 'stk_sugar', name: 'Şəkər', unit: 'kg', stockQuantity: 12, reorderPoint: 4 },
  { id: 'stk_coffee', name: 'Qəhvə dənəsi', unit: 'kg', stockQuantity: 1, reorderPoint: 1 },
  { id: 'stk_rice', name: 'Düyü', unit: 'kg', stockQuantity: 20, reorderPoint: 8 },
  { id: 'stk_lemon', name: 'Limon', unit: 'pcs', stockQuantity: 0, reorderPoint: 10 },
];

// The sales channels each restaurant starts with, given ids when first listed.
const DEMO_SALES_CHANNELS = [
  { name: 'Telefon sifarişi', requiresAddress: true, isActive: true },
  { name: 'Çatdırılma platforması', requiresAddress: false, isActive: true },
  { name: 'Korporativ', requiresAddress: false, isActive: false },
];

function demoSeed(env = process.env) {
  return {
    tenants: [
      {
        id: DEMO_TENANT_ID,
        slug: 'velmora-demo',
        name: 'Velmora Demo Bistro',
        features: {
          // Tiers left out: the thresholds 0, 100, 500 and 2000 (loyaltyrules.js).
          // A point is earned per manat paid; ten points are worth a manat.
          loyalty: { enabled: true, autoAward: true, allowRedeem: true, pointsPerManat: 10, pointsPerManatEarned: 1 },
          delivery: { enabled: true },
          takeaway: { enabled: true },
          reservations: { enabled: false },
          qrMenu: { enabled: true },
          autoAccept: { qrMenu: false, waiter: false },
        },
        // The loyalty customers the restaurant starts with, with their points
        // (one just under silver).
        customers: [
          { id: 'cus_demo_kamran', fullName: 'Kamran Əliyev', phone: '+994 70 555 01 01', email: 'kamran@velmora-demo.test', loyaltyPoints: 95 },
          { id: 'cus_demo_gunel', fullName: 'Günel Hüseynova', phone: '+994 55 555 02 02', email: null, loyaltyPoints: 620.5 },
          { id: 'cus_demo_tural', fullName: 'Tural', phone: null, email: 'tural@velmora-demo.test', loyaltyPoints: 0 },
        ],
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
            password: env.VELMORA_DEMO_KITCHEN_PASSWORD || DEFAULT_KITCHEN_PASSWORD,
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

module.exports = {
  demoSeed,
  demoCatalog,
  DEFAULT_OWNER_PASSWORD,
  DEFAULT_KITCHEN_PASSWORD,
  DEMO_TENANT_ID,
  controlTenant,
  DEMO_STOCK,
  DEMO_SALES_CHANNELS,
};
