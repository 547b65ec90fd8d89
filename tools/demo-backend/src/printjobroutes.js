'use strict';

// The restaurant's queue of server print jobs: tickets for orders that reached
// the server from other devices. A terminal claims the jobs waiting (each job
// goes to one terminal) and acknowledges each with its outcome. With the
// control channel (tests) jobs are added by hand and the queue can be read.

const { HttpError, readJsonObject } = require('./http');

const DEMO_TENANT = 'tnt_demo_0001';
// Jobs kept per restaurant; the oldest finished ones are dropped past this many.
const MAX_JOBS = 1000;
// At most this many jobs go out with one claim.
const CLAIM_LIMIT = 20;

function deviceIdOf(body) {
  const { deviceId } = body;
  if (typeof deviceId !== 'string' || deviceId.trim() === '') throw new HttpError(400, '"deviceId" is required');
  return deviceId;
}

function wireJob(job) {
  return { id: job.id, orderId: job.orderId, kind: job.kind, orderNumber: job.orderNumber, payload: structuredClone(job.payload) };
}

function buildPrintJobRoutes({ control }) {
  const queues = new Map(); // tenantId -> jobs, oldest first
  let jobCount = 0;

  function queueOf(tenantId) {
    if (!queues.has(tenantId)) queues.set(tenantId, []);
    return queues.get(tenantId);
  }

  function add(tenantId, body) {
    const { kind, orderId, orderNumber, payload } = body;
    if (typeof kind !== 'string' || kind === '') throw new HttpError(400, '"kind" is required');
    if (typeof orderId !== 'string' || orderId === '') throw new HttpError(400, '"orderId" is required');
    if (orderNumber !== undefined && orderNumber !== null && typeof orderNumber !== 'string') {
      throw new HttpError(400, '"orderNumber" must be a string');
    }
    if (payload !== undefined && (payload === null || typeof payload !== 'object' || Array.isArray(payload))) {
      throw new HttpError(400, '"payload" must be an object');
    }
    const job = {
      id: `pj_${++jobCount}`,
      kind,
      orderId,
      orderNumber: orderNumber ?? null,
      payload: structuredClone(payload ?? {}),
      status: 'pending',
      claimedBy: null,
      note: null,
    };
    const queue = queueOf(tenantId);
    queue.push(job);
    if (queue.length > MAX_JOBS) {
      const finished = queue.findIndex((j) => j.status === 'done' || j.status === 'failed');
      queue.splice(finished >= 0 ? finished : 0, 1);
    }
    return job;
  }

  const routes = {
    'POST /print-jobs/claim': {
      auth: true,
      handler: async ({ req, auth }) => {
        const deviceId = deviceIdOf(await readJsonObject(req));
        const claimed = queueOf(auth.tenant.id)
          .filter((job) => job.status === 'pending')
          .slice(0, CLAIM_LIMIT);
        for (const job of claimed) {
          job.status = 'claimed';
          job.claimedBy = deviceId;
        }
        return [200, { data: claimed.map(wireJob) }];
      },
    },

    'POST /print-jobs/:id/ack': {
      auth: true,
      handler: async ({ req, auth, params }) => {
        const body = await readJsonObject(req);
        const deviceId = deviceIdOf(body);
        if (typeof body.success !== 'boolean') throw new HttpError(400, '"success" must be true or false');
        if (body.note !== undefined && body.note !== null && typeof body.note !== 'string') {
          throw new HttpError(400, '"note" must be a string');
        }
        const job = queueOf(auth.tenant.id).find((j) => j.id === params.id);
        if (!job) throw new HttpError(404, 'Print job not found');
        if (job.status !== 'claimed' || job.claimedBy !== deviceId) {
          throw new HttpError(409, 'The print job is not claimed by this device');
        }
        job.status = body.success ? 'done' : 'failed';
        job.note = body.note ?? null;
        return [200, { data: { id: job.id, status: job.status } }];
      },
    },
  };

  if (control) {
    const tenantOf = (value) => (typeof value === 'string' && value !== '' ? value : DEMO_TENANT);
    routes['POST /control/print-jobs'] = {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        return [201, { data: wireJob(add(tenantOf(body.tenantId), body)) }];
      },
    };
    routes['GET /control/print-jobs'] = {
      handler: ({ url }) => [200, { data: structuredClone(queueOf(tenantOf(url.searchParams.get('tenantId')))) }],
    };
  }
  return routes;
}

module.exports = { buildPrintJobRoutes };
