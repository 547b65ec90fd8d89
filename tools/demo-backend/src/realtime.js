'use strict';

// The Socket.IO namespace "/realtime". A client proves who it is with its
// access token, in the handshake's auth payload ({ token }) or as a bearer
// "Authorization" header; it then joins its tenant's room, so server events
// reach only the terminals of that restaurant.

const { Server } = require('socket.io');

const NAMESPACE = '/realtime';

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

function attachRealtime(httpServer, store, log) {
  const io = new Server(httpServer, { serveClient: false });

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

  return {
    io,
    // Sends one event to every connected terminal of a tenant.
    emitToTenant(tenantId, event, payload) {
      realtime.to(`tenant:${tenantId}`).emit(event, payload);
    },
    // A session that signed out keeps no open socket.
    closeSession(sessionId) {
      realtime.in(`session:${sessionId}`).disconnectSockets(true);
    },
  };
}

module.exports = { attachRealtime, NAMESPACE };
