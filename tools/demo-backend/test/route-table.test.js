'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildRouteTable, DuplicateRouteError } = require('../src/routetable');
const AREAS = require('../src/areas');
const { createDemoServer } = require('../src/server');

const answer = (text) => ({ handler: () => [200, { text }] });

test('two areas defining one route are refused, naming the route and both areas', () => {
  const cases = [
    {
      name: 'same method and path',
      areas: [
        { name: 'first', routes: () => ({ 'GET /things': answer('a') }) },
        { name: 'second', routes: () => ({ 'GET /things': answer('b') }) },
      ],
      message: /Route "GET \/things" is defined twice: in area "first" and in area "second"/,
    },
    {
      name: 'same path, segments named differently',
      areas: [
        { name: 'first', routes: () => ({ 'POST /things/:id/ack': answer('a') }) },
        { name: 'second', routes: () => ({ 'POST /things/:thingId/ack': answer('b') }) },
      ],
      message: /"POST \/things\/:id\/ack" and "POST \/things\/:thingId\/ack" is defined twice/,
    },
    {
      name: 'a control route over another area\'s route',
      areas: [
        { name: 'first', routes: () => ({ 'GET /control/x': answer('a') }) },
        { name: 'second', routes: () => ({}), controlRoutes: () => ({ 'GET /control/x': answer('b') }) },
      ],
      message: /in area "first" and in the control routes of area "second"/,
    },
  ];
  for (const c of cases) {
    assert.throws(() => buildRouteTable(c.areas, {}, { control: true }), (err) => {
      assert.ok(err instanceof DuplicateRouteError, c.name);
      assert.match(err.message, c.message, c.name);
      return true;
    });
  }
});

test('routes that differ in method or path are all kept, control routes only with control', () => {
  const areas = [
    { name: 'first', routes: () => ({ 'GET /things/:id': answer('get'), 'GET /things/open': answer('open') }) },
    {
      name: 'second',
      routes: () => ({ 'DELETE /things/:id': answer('delete') }),
      controlRoutes: () => ({ 'GET /things/open': answer('control') }),
    },
  ];
  const table = buildRouteTable(areas, {}, { control: false });
  assert.equal(table.find('GET', '/things/open').route.handler()[1].text, 'open');
  assert.deepEqual(table.find('GET', '/things/t%201').params, { id: 't 1' });
  assert.equal(table.find('DELETE', '/things/t1').route.handler()[1].text, 'delete');
  assert.equal(table.find('PUT', '/things/t1'), null);
  // With control on, the same control route collides.
  assert.throws(() => buildRouteTable(areas, {}, { control: true }), DuplicateRouteError);
});

test('the server does not start when one of its areas repeats a route of another', () => {
  // An area added to the real list whose order route clashes with the orders area's.
  const clashing = { name: 'late arrival', routes: () => ({ 'GET /orders/:orderId': answer('x') }) };
  AREAS.push(clashing);
  try {
    assert.throws(
      () => createDemoServer(),
      /Route "GET \/orders\/:id" and "GET \/orders\/:orderId" is defined twice: in area "orders" and in area "late arrival"/,
    );
  } finally {
    AREAS.splice(AREAS.indexOf(clashing), 1);
  }
  // The real areas alone start, with and without their control routes.
  for (const control of [false, true]) {
    const server = createDemoServer({ control });
    server.close();
  }
});
