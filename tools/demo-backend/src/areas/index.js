'use strict';

// The server's areas, each with its routes and its control routes (only with
// --control, for tests). A new area goes into this list; the route table
// refuses a route that two of them define.
//
// Every handler gets { req, url, auth, params } (a `raw` one also `res`) and
// gives [status, body]; `auth` is set only for routes that need a session and
// always comes from the bearer token. What the areas build their routes from
// (server.js): store, states (each restaurant's TenantState), orderBook,
// menu, control (what the control routes record; null without --control),
// emitToTenant, realtime(), onLogout, links (the server's own address, once
// it listens), now, log and ekassaDelayMs.

module.exports = [
  require('./auth'),
  require('./terminalevents'),
  require('./managerreports'),
  require('./reports'),
  require('./inventory'),
  require('./orders'),
  require('./menu'),
  require('./catalog'),
  require('./modifiers'),
  require('./ekassa'),
  require('./delivery'),
  require('./bot'),
  require('./printconfigs'),
  require('./realtime'),
  require('./printjobs'),
  require('./payments'),
  require('./saleschannels'),
  require('./bank'),
  require('./answers'),
  require('./loyalty'),
  require('./updates'),
  require('./staff'),
  require('./endofday'),
  require('./customers'),
  require('./couriers'),
  require('./kitchen'),
  require('./audit'),
  require('./expenses'),
];
