#!/usr/bin/env node
'use strict';

// Velmora demo back end: an in-memory stand-in for the operator's server that
// the terminal can sign in against during development and in tests.
//
//   node src/server.js [--port N] [--control]
//
// --control (tests only) adds the areas' control routes (areas/): GET
// /control/received (every pushed item in arrival order) and POST
// /control/refuse {"clientId"} (that clientId is answered "error" from then
// on), POST /control/orders... (orders as other devices make and change them),
// POST /control/malformed-product {"id"?} (the next pulls list a product whose
// price cannot be read), POST /control/menu/seed {"count"} (that many plain
// products at once, for benchmarks), POST/GET /control/print-jobs (add a server print job;
// the queue with its outcomes), and the realtime controls (the
// "/control-echo" namespace, emitting to a tenant's sockets, dropping every
// socket), POST /control/ekassa/{orderId} (a failed or pending fiscal record),
// GET /control/delivery/journal (what the delivery platforms were told), GET
// /control/bot/messages and POST /control/bot/quota (the notification bot),
// POST /control/drop-next-answer {"path"} (the next request there is applied
// and its connection closed unanswered), POST /control/auth/revoke
// {"tenantId"?, "userId"?} (a restaurant's or a member's tokens refused from
// then on).
// Each area of routes is a file in areas/, merged by routetable.js (two areas
// defining one route is an error); idempotency.js answers repeated writes, so
// no area keeps its own copy. A route the programs call behaves like the real
// server's, refusals included: the restaurant comes from the token, roles are
// checked, and 400/403/404/409 come where a server gives them.
//
// It listens on 127.0.0.1 only. The terminal's base address is
// http://127.0.0.1:<port>/api/v1; the realtime socket is the "/realtime"
// namespace on the same port.

const http = require('node:http');
const { sendError, sendJson, bearerToken, HttpError, readJsonObject } = require('./http');
const { refuse, requiredText } = require('./fields');
const { buildRouteTable } = require('./routetable');
const { onceForKey } = require('./idempotency');
const AREAS = require('./areas');

// POST /control/drop-next-answer {"path"} (tests only): the next request to
// that path (below the API prefix, any method) is applied, then its connection
// closes unanswered; called twice, the next two are.
const DROP_ANSWER_AREA = {
  name: 'control',
  controlRoutes: ({ control }) => ({
    'POST /control/drop-next-answer': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        const path = requiredText(body, 'path', { strict: true });
        if (!path.startsWith('/')) refuse('path', 'must begin with "/"');
        const key = path.replace(/\/+$/, '') || '/';
        control.dropAnswers.set(key, (control.dropAnswers.get(key) || 0) + 1);
        return [200, { data: { dropNextAnswer: path, dropsLeft: control.dropAnswers.get(key) } }];
      },
    },
  }),
};
const { Menu, demoMenu } = require('./menu');
const { OrderBook, Catalog } = require('./orderbook');
const { takeStockForSale } = require('./stockbook');
const { attachRealtime } = require('./realtime');
const { orderEventPayload } = require('./kitchen');
const { Store } = require('./store');
const { demoSeed } = require('./seed');
const { demoPicture, PICTURE_PATH } = require('./images');

const HOST = '127.0.0.1';
const API_PREFIX = '/api/v1';
const DEFAULT_PORT = 8787;
const DEFAULT_ACCESS_TTL_SECONDS = 15 * 60;
const DEFAULT_REFRESH_TTL_SECONDS = 30 * 24 * 60 * 60;

// Throws when two areas define the same route.
function createDemoServer(options = {}) {
  const log = options.log || (() => {});
  const now = options.now || Date.now;
  const store = new Store(options.seed || demoSeed(), {
    accessTtlMs: (options.accessTtlSeconds ?? DEFAULT_ACCESS_TTL_SECONDS) * 1000,
    refreshTtlMs: (options.refreshTtlSeconds ?? DEFAULT_REFRESH_TTL_SECONDS) * 1000,
    now,
    secretCost: options.secretCost,
  });
  const states = store.states;
  // The server's own address, for the pages and pictures it links to; set once it listens.
  const links = { base: null };
  const catalog = options.catalog || demoMenu();
  const menu = new Menu({ states, links, menu: catalog });
  const bookCatalog = new Catalog(catalog);
  bookCatalog.live = (productId) => menu.liveProduct(productId);
  bookCatalog.liveModifier = (modifierId) => menu.liveModifier(modifierId);
  bookCatalog.liveTable = (tenantId, tableId) => menu.liveTable(tenantId, tableId);
  const orderBook = new OrderBook({ states, now, catalog: bookCatalog });
  let realtime = null;
  const emitToTenant = (tenantId, event, payload) =>
    realtime && realtime.emitToTenant(tenantId, event, orderEventPayload({ orderBook, menu }, tenantId, event, payload));
  // A sale takes its stock by recipe when the order book first holds it paid.
  orderBook.onPaid = (tenantId, order) => takeStockForSale({ states, menu, now, emitToTenant }, tenantId, order);
  // Test control: what the terminals pushed, and clientIds to refuse.
  const control = options.control ? { received: [], refused: new Set(), dropAnswers: new Map() } : null;

  const httpServer = http.createServer();
  const table = buildRouteTable(
    [...AREAS, DROP_ANSWER_AREA],
    {
      store,
      states,
      orderBook,
      menu,
      control,
      emitToTenant,
      realtime: () => realtime,
      onLogout: (sessionId) => realtime && realtime.closeSession(sessionId),
      links,
      now,
      log,
      ekassaDelayMs: options.ekassaDelayMs,
    },
    { control: Boolean(control) },
  );

  // The menu's pictures: public, like a CDN's, and only the drawn ones.
  function sendPicture(res, path) {
    const file = path.slice(PICTURE_PATH.length);
    const bytes = file.endsWith('.png') ? demoPicture(file.slice(0, -'.png'.length)) : null;
    if (!bytes) throw new HttpError(404, 'Not found');
    res.writeHead(200, {
      'Content-Type': 'image/png',
      'Content-Length': bytes.length,
      'Cache-Control': 'public, max-age=86400',
    });
    res.end(bytes);
    return 200;
  }

  async function handle(req, res) {
    const url = new URL(`http://${HOST}${req.url.startsWith('/') ? '' : '/'}${req.url}`);
    if (!url.pathname.startsWith(API_PREFIX + '/')) throw new HttpError(404, 'Not found');
    const path = url.pathname.slice(API_PREFIX.length).replace(/\/+$/, '') || '/';
    if (req.method === 'GET' && path.startsWith(PICTURE_PATH)) return logAnswer(req, sendPicture(res, path));
    const found = table.find(req.method, path);
    if (!found) {
      throw new HttpError(table.hasPath(path) ? 405 : 404, table.hasPath(path) ? 'Method not allowed' : 'Not found');
    }
    const { route, params } = found;
    let auth = null;
    if (route.auth) {
      auth = store.authenticate(bearerToken(req));
      if (!auth) throw new HttpError(401, 'Missing, expired or revoked access token');
    }
    // A `raw` route (a web page) writes its own answer and gives its status.
    if (route.raw) return logAnswer(req, await route.handler({ req, res, url, auth, params }));
    // A signed-in write is done once per "Idempotency-Key" (idempotency.js).
    const run = () => route.handler({ req, url, auth, params });
    const [status, body] = auth ? await onceForKey(store.states.of(auth.tenant.id), req, req.method, path, run) : await run();
    const drops = control ? control.dropAnswers.get(path) || 0 : 0;
    if (drops > 0) {
      if (drops === 1) control.dropAnswers.delete(path);
      else control.dropAnswers.set(path, drops - 1);
      // Applied, but the client never hears of it: its outcome is unknown to it.
      logAnswer(req, `${status}, answer dropped`);
      res.destroy();
      return;
    }
    logAnswer(req, status);
    sendJson(res, status, body);
  }

  // Each answer's line. A JSON answer's is written before the answer leaves,
  // so a client holding its answer finds the line in the output (tests look
  // for it); a picture or a raw route writes its own answer and is logged after it.
  function logAnswer(req, status) {
    log(`${req.method} ${req.url.split('?')[0]} ${status}`);
  }

  httpServer.on('request', (req, res) => {
    handle(req, res).catch((err) => {
      const status = err instanceof HttpError ? err.status : 500;
      if (status === 500) log(`error on ${req.method} ${req.url.split('?')[0]}: ${err.stack || err}`);
      else logAnswer(req, `${status} ${err.message}`);
      if (res.headersSent) return res.destroy();
      // Drain what is left of a body we refused so the connection stays usable.
      req.resume();
      sendError(res, status, status === 500 ? 'Internal server error' : err.message);
    });
  });

  realtime = attachRealtime(httpServer, store, log, {
    control: Boolean(control),
    pingIntervalMs: options.pingIntervalMs,
    pingTimeoutMs: options.pingTimeoutMs,
  });

  return {
    store,
    orderBook,
    control,
    io: realtime.io,
    emitToTenant: realtime.emitToTenant,
    listen(port = DEFAULT_PORT) {
      return new Promise((resolve, reject) => {
        httpServer.once('error', reject);
        httpServer.listen(port, HOST, () => {
          httpServer.off('error', reject);
          const actual = httpServer.address().port;
          links.base = `http://${HOST}:${actual}${API_PREFIX}`;
          resolve({ port: actual, baseUrl: `http://${HOST}:${actual}${API_PREFIX}` });
        });
      });
    },
    close() {
      return new Promise((resolve) => {
        realtime.io.close(() => resolve());
        httpServer.closeAllConnections();
      });
    },
  };
}

function parsePort(text) {
  const port = Number(text);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    throw new Error(`Invalid port "${text}": give a number from 0 to 65535`);
  }
  return port;
}

function parseSeconds(name, text) {
  const value = Number(text);
  if (!Number.isFinite(value) || value <= 0) throw new Error(`Invalid ${name} "${text}": give seconds above 0`);
  return value;
}

// scrypt's cost: a power of two from 2 up.
function parseSecretCost(name, text) {
  const value = Number(text);
  if (!/^\d+$/.test(text) || value < 2 || value > 16384 || (value & (value - 1)) !== 0) {
    throw new Error(`Invalid ${name} "${text}": give a power of two from 2 to 16384`);
  }
  return value;
}

function parseMilliseconds(name, text) {
  const value = Number(text);
  if (!/^\d+$/.test(text) || !Number.isSafeInteger(value)) throw new Error(`Invalid ${name} "${text}": give whole milliseconds`);
  return value;
}

async function main(argv, env) {
  let port = env.VELMORA_DEMO_PORT !== undefined ? parsePort(env.VELMORA_DEMO_PORT) : DEFAULT_PORT;
  let control = false;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--port') port = parsePort(argv[++i]);
    else if (arg.startsWith('--port=')) port = parsePort(arg.slice('--port='.length));
    else if (arg === '--control') control = true;
    else if (arg === '--help' || arg === '-h') {
      console.log('usage: node src/server.js [--port N] [--control]   (env: VELMORA_DEMO_PORT, VELMORA_DEMO_ACCESS_TTL_SECONDS, VELMORA_DEMO_OWNER_PASSWORD, VELMORA_DEMO_EKASSA_DELAY_MS, VELMORA_DEMO_PING_INTERVAL_MS, VELMORA_DEMO_PING_TIMEOUT_MS, VELMORA_DEMO_SECRET_COST)');
      return;
    } else throw new Error(`Unknown argument "${arg}"`);
  }
  const accessTtlSeconds = env.VELMORA_DEMO_ACCESS_TTL_SECONDS
    ? parseSeconds('VELMORA_DEMO_ACCESS_TTL_SECONDS', env.VELMORA_DEMO_ACCESS_TTL_SECONDS)
    : undefined;

  // Socket.IO heartbeat timing, short in tests that watch pings.
  const pingIntervalMs = env.VELMORA_DEMO_PING_INTERVAL_MS !== undefined
    ? parseMilliseconds('VELMORA_DEMO_PING_INTERVAL_MS', env.VELMORA_DEMO_PING_INTERVAL_MS)
    : undefined;
  const pingTimeoutMs = env.VELMORA_DEMO_PING_TIMEOUT_MS !== undefined
    ? parseMilliseconds('VELMORA_DEMO_PING_TIMEOUT_MS', env.VELMORA_DEMO_PING_TIMEOUT_MS)
    : undefined;

  const ekassaDelayMs = env.VELMORA_DEMO_EKASSA_DELAY_MS !== undefined
    ? parseMilliseconds('VELMORA_DEMO_EKASSA_DELAY_MS', env.VELMORA_DEMO_EKASSA_DELAY_MS)
    : undefined;

  // The PINs' and passwords' hashing cost, low in tests: PIN sign-in tries
  // every staff member.
  const secretCost = env.VELMORA_DEMO_SECRET_COST !== undefined
    ? parseSecretCost('VELMORA_DEMO_SECRET_COST', env.VELMORA_DEMO_SECRET_COST)
    : undefined;

  const server = createDemoServer({
    accessTtlSeconds,
    secretCost,
    ekassaDelayMs,
    pingIntervalMs,
    pingTimeoutMs,
    control,
    log: (line) => console.log(`[demo-backend] ${line}`),
  });
  const { baseUrl } = await server.listen(port);
  // Scripts wait for this line and read the address from it.
  console.log(`Velmora demo back end listening on ${baseUrl}`);

  const stop = () => server.close().then(() => process.exit(0));
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

if (require.main === module) {
  main(process.argv.slice(2), process.env).catch((err) => {
    console.error(`demo-backend: ${err.message}`);
    process.exit(1);
  });
}

module.exports = { createDemoServer, DEFAULT_PORT, API_PREFIX };
