'use strict';

// The one table of the server's routes, merged from the areas' own tables.
//
// A route is keyed "METHOD /path"; a path segment ":name" takes any value, given
// to the handler as params.name. A route is { handler, auth?, raw? }: `auth`
// routes need a valid access token, a `raw` route writes its own answer.
//
// Two areas (or an area and its control routes) that define the same route
// would leave one of them silently unused, so the merge refuses it and the
// server does not start. Paths that differ only in the names of their ":name"
// segments are the same route.

const { HttpError } = require('./http');

class DuplicateRouteError extends Error {}

// A ":name" segment's value; a segment that is no valid percent-encoding is
// the client's mistake (400), never a failure of the server.
function decodedSegment(segment) {
  try {
    return decodeURIComponent(segment);
  } catch (err) {
    if (err instanceof URIError) throw new HttpError(400, 'Malformed path segment');
    throw err;
  }
}

// The route a key stands for, whatever its segments' names: "GET /orders/:".
function routeShape(key) {
  return key.replace(/\/:[^/]+/g, '/:');
}

// `tables`: [{ from: name of the area, routes: { "METHOD /path": route } }].
// Gives one { key: route } in the order the tables list them.
function mergeRoutes(tables) {
  const merged = {};
  const owners = new Map(); // route shape -> { from, key }
  for (const { from, routes } of tables) {
    for (const [key, route] of Object.entries(routes)) {
      const shape = routeShape(key);
      const earlier = owners.get(shape);
      if (earlier) {
        const same = earlier.key === key ? `"${key}"` : `"${earlier.key}" and "${key}"`;
        throw new DuplicateRouteError(`Route ${same} is defined twice: in ${earlier.from} and in ${from}`);
      }
      owners.set(shape, { from, key });
      merged[key] = route;
    }
  }
  return merged;
}

// Every area's routes, and with `control` its control routes too; `context`
// is what the areas build their routes from. An area is
// { name, routes?(context), controlRoutes?(context) }.
function buildRouteTable(areas, context, { control = false } = {}) {
  const tables = [];
  for (const area of areas) {
    if (area.routes) tables.push({ from: `area "${area.name}"`, routes: area.routes(context) });
    if (control && area.controlRoutes) {
      tables.push({ from: `the control routes of area "${area.name}"`, routes: area.controlRoutes(context) });
    }
  }
  return new RouteTable(mergeRoutes(tables));
}

class RouteTable {
  constructor(routes) {
    this.routes = routes;
    this.knownPaths = new Set(Object.keys(routes).map((key) => key.split(' ')[1]));
    // Routes with a ":name" segment, tried after the exact ones.
    this.patterns = Object.keys(routes)
      .filter((key) => key.includes('/:'))
      .map((key) => {
        const [method, pattern] = key.split(' ');
        return { method, parts: pattern.split('/'), route: routes[key] };
      });
  }

  // { route, params } for a request, or null.
  find(method, path) {
    const exact = this.routes[`${method} ${path}`];
    if (exact) return { route: exact, params: {} };
    const parts = path.split('/');
    for (const p of this.patterns) {
      if (p.method !== method || p.parts.length !== parts.length) continue;
      const params = {};
      const matches = p.parts.every((part, i) => {
        if (!part.startsWith(':')) return part === parts[i];
        if (parts[i] === '') return false;
        params[part.slice(1)] = decodedSegment(parts[i]);
        return true;
      });
      if (matches) return { route: p.route, params };
    }
    return null;
  }

  // Whether some route has exactly this path (with another method: 405).
  hasPath(path) {
    return this.knownPaths.has(path);
  }
}

module.exports = { buildRouteTable, mergeRoutes, RouteTable, DuplicateRouteError };
