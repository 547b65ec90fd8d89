'use strict';

// The Socket.IO namespace "/realtime". A client proves who it is with its
// access token, in the handshake's auth payload ({ token }) or as a bearer
// "Authorization" header; it then joins its tenant's room, so server events
// reach only the terminals of that restaurant.
//
// With the control channel (tests only) a second namespace, "/control-echo",
// lets a client library be tested against this real server: it admits anyone
// (unless the auth payload says { refuse: "text" }, which is refused with that
// text), greets with what the handshake carried, echoes every event back and
// answers acknowledgements with the arguments received. Its commands:
//   "ask" (event, ...args)  the server emits `event` with an acknowledgement
//                            and reports the answer as "answered" (the reply's
//                            arguments as one list, or { error }).
//   "bye"                   the server disconnects this namespace.

const { Server } = require('socket.io');

const NAMESPACE = '/realtime';
const ECHO_NAMESPACE = '/control-echo';
const ASK_TIMEOUT_MS = 5000;

function tokenOf(handshake) {
  const fromAuth = handshake.auth && handshake.auth.token;
  if (typeof fromAuth === 'string' && fromAuth !== '') return fromAuth;
  const header = handshake.headers && handshake.headers.authorization;
  const match = typeof header === 'string' && /^Bearer\s+(\S+)\s*$/i.exec(header);
  return match ? match[1] : null;
}

function refuse(next, message) {
  const err = new Error(message);
  err.data = { message };
  next(err);
}

function attachEcho(io) {
  const echo = io.of(ECHO_NAMESPACE);
  echo.use((socket, next) => {
    const text = socket.handshake.auth && socket.handshake.auth.refuse;
    if (typeof text === 'string') return refuse(next, text);
    next();
  });
  echo.on('connection', (socket) => {
    socket.emit('welcome', { id: socket.id, auth: socket.handshake.auth, headers: socket.handshake.headers });
    socket.onAny((event, ...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      if (event === 'bye') return socket.disconnect();
      if (event === 'ask') {
        const [asked, ...askArgs] = args;
        if (typeof asked !== 'string') return;
        socket.timeout(ASK_TIMEOUT_MS).emit(asked, ...askArgs, (err, ...reply) => {
          socket.emit('answered', err ? { error: err.message } : reply);
        });
        return;
      }
      if (ack) ack(...args);
      else socket.emit(event, ...args);
    });
  });
}

// options: { control, pingIntervalMs, pingTimeoutMs }. Its control routes
// are in areas/realtime.js.
function attachRealtime(httpServer, store, log, options = {}) {
  const timing = {};
  if (options.pingIntervalMs !== undefined) timing.pingInterval = options.pingIntervalMs;
  if (options.pingTimeoutMs !== undefined) timing.pingTimeout = options.pingTimeoutMs;
  const io = new Server(httpServer, { serveClient: false, ...timing });

  // Only "/realtime" is offered; the default namespace accepts nobody.
  io.of('/').use((socket, next) => refuse(next, 'Use the "/realtime" namespace'));

  const realtime = io.of(NAMESPACE);
  realtime.use((socket, next) => {
    const auth = store.authenticate(tokenOf(socket.handshake));
    if (!auth) return refuse(next, 'unauthorized');
    socket.data.tenantId = auth.tenant.id;
    socket.data.userId = auth.user.id;
    socket.data.sessionId = auth.session.id;
    next();
  });
  realtime.on('connection', (socket) => {
    socket.join(`tenant:${socket.data.tenantId}`);
    socket.join(`session:${socket.data.sessionId}`);
    log(`realtime: ${socket.data.userId} connected`);
  });

  if (options.control) attachEcho(io);

  return {
    io,
    // Sends one event to every connected terminal of a tenant.
    emitToTenant(tenantId, event, payload) {
      const room = `tenant:${tenantId}`;
      // No terminal of that restaurant is connected: nothing to encode or send
      // (an empty room is dropped from the adapter).
      if (!realtime.adapter.rooms.has(room)) return;
      realtime.to(room).emit(event, payload);
    },
    // The same with any number of arguments (none, one payload or several);
    // resolves with how many sockets it reached.
    async emitArgsToTenant(tenantId, event, args) {
      const room = `tenant:${tenantId}`;
      const reached = (await realtime.in(room).fetchSockets()).length;
      realtime.to(room).emit(event, ...args);
      return reached;
    },
    // A session that signed out keeps no open socket.
    closeSession(sessionId) {
      realtime.in(`session:${sessionId}`).disconnectSockets(true);
    },
    // Ends every "/realtime" socket from the server's side: the clients hear
    // "io server disconnect" and do not reconnect by themselves. Returns how many.
    kickAll() {
      const sockets = [...realtime.sockets.values()];
      sockets.forEach((socket) => socket.disconnect(true));
      return sockets.length;
    },
    // Drops every connection as a network failure would: no namespace is told
    // first, so the clients see their transport close. Returns how many.
    dropAll() {
      const clients = Object.values(io.engine.clients);
      clients.forEach((client) => client.close());
      return clients.length;
    },
  };
}

module.exports = { attachRealtime, NAMESPACE, ECHO_NAMESPACE };
