'use strict';

// The restaurant's queue of server print jobs: tickets for orders that reached
// the server from other devices. A terminal claims the jobs waiting (each job
// goes to one terminal) and acknowledges each with its outcome. With the
// control channel (tests) jobs are added by hand and the queue can be read.

const { HttpError, readJsonObject } = require('../http');
const { requiredText, optionalText, requiredBoolean, optionalObject } = require('../fields');
const { controlTenant } = require('../seed');

// Jobs kept per restaurant; the oldest finished ones are dropped past this many.
const MAX_JOBS = 1000;
// At most this many jobs go out with one claim.
const CLAIM_LIMIT = 20;

function deviceIdOf(body) {
  return requiredText(body, 'deviceId');
}

function wireJob(job) {
  return { id: job.id, orderId: job.orderId, kind: job.kind, orderNumber: job.orderNumber, payload: structuredClone(job.payload) };
}

function queueOf(states, tenantId) {
  return states.of(tenantId).printJobs;
}

function routes({ states }) {
  return {
    'POST /print-jobs/claim': {
      auth: true,
      handler: async ({ req, auth }) => {
        const deviceId = deviceIdOf(await readJsonObject(req));
        const claimed = queueOf(states, auth.tenant.id)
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
        const success = requiredBoolean(body, 'success');
        const note = optionalText(body, 'note') ?? null;
        const job = queueOf(states, auth.tenant.id).find((j) => j.id === params.id);
        if (!job) throw new HttpError(404, 'Print job not found');
        if (job.status !== 'claimed' || job.claimedBy !== deviceId) {
          throw new HttpError(409, 'The print job is not claimed by this device');
        }
        job.status = success ? 'done' : 'failed';
        job.note = note;
        return [200, { data: { id: job.id, status: job.status } }];
      },
    },
  };
}

// POST /control/print-jobs adds a job ({"kind", "orderId", "orderNumber"?,
// "payload"?, "tenantId"?}); GET lists the queue with the outcomes.
function controlRoutes({ states }) {
  let jobCount = 0;

  function add(tenantId, body) {
    const kind = requiredText(body, 'kind', { blankAllowed: true });
    const orderId = requiredText(body, 'orderId', { blankAllowed: true });
    const orderNumber = optionalText(body, 'orderNumber') ?? null;
    const payload = optionalObject(body, 'payload') ?? {};
    const job = {
      id: `pj_${++jobCount}`,
      kind,
      orderId,
      orderNumber,
      payload: structuredClone(payload),
      status: 'pending',
      claimedBy: null,
      note: null,
    };
    const queue = queueOf(states, tenantId);
    queue.push(job);
    if (queue.length > MAX_JOBS) {
      const finished = queue.findIndex((j) => j.status === 'done' || j.status === 'failed');
      queue.splice(finished >= 0 ? finished : 0, 1);
    }
    return job;
  }

  return {
    'POST /control/print-jobs': {
      handler: async ({ req }) => {
        const body = await readJsonObject(req);
        return [201, { data: wireJob(add(controlTenant(body.tenantId), body)) }];
      },
    },
    'GET /control/print-jobs': {
      handler: ({ url }) => [200, { data: structuredClone(queueOf(states, controlTenant(url.searchParams.get('tenantId')))) }],
    },
  };
}

module.exports = { name: 'print jobs', routes, controlRoutes };
