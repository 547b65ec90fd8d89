'use strict';

// Writes repeated under one "Idempotency-Key", for every signed-in route that
// changes something (POST, PUT, PATCH, DELETE). A client whose connection
// dropped before the answer, or whose HTTP stack sent the request again by
// itself, or a user trying the same action again, sends the same key: the
// repeat gets the first answer (status and body) and changes nothing. The same
// key with another body on the same route is a 409. Keys are the restaurant's
// own and kept per route ("POST /customers", "PATCH /staff/u-1"): the same key
// on another route, or in another restaurant, is another request.
//
// Only a success is kept: a refused request changed nothing, so its repeat is
// judged afresh. A repeat arriving while the first is still being handled
// waits for it.

const crypto = require('node:crypto');
const { HttpError, readBody } = require('./http');

const WRITING_METHODS = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);
const MAX_KEY_LENGTH = 255;

// The body's fingerprint: its JSON as parsed (so spacing does not matter), or
// its bytes when it is no JSON.
function digestOf(text) {
  let canonical = text;
  try {
    if (text.trim() !== '') canonical = JSON.stringify(JSON.parse(text));
  } catch {
    // Not JSON: its bytes are the request.
  }
  return crypto.createHash('sha256').update(canonical).digest('hex');
}

function keyOf(req) {
  const key = req.headers['idempotency-key'];
  if (typeof key !== 'string' || key === '') return null;
  if (key.length > MAX_KEY_LENGTH) throw new HttpError(400, `"Idempotency-Key" must be at most ${MAX_KEY_LENGTH} characters`);
  return key;
}

// Runs `handle()` (giving [status, body]) once per key for a writing request
// of the restaurant `tenantState`; any other request just runs. The body is
// read here, so the handler's own reading gets the same bytes.
async function onceForKey(tenantState, req, method, path, handle) {
  if (!WRITING_METHODS.has(method)) return handle();
  const key = keyOf(req);
  if (key === null) return handle();
  const text = await readBody(req);
  req.bufferedBody = text;
  const digest = digestOf(text);
  const slot = `${method} ${path} ${key}`;
  const answers = (tenantState.idempotentAnswers ??= new Map());
  for (;;) {
    const earlier = answers.get(slot);
    if (!earlier) break;
    if (earlier.digest !== digest) throw new HttpError(409, 'This Idempotency-Key was used with another request');
    if (earlier.answer) return structuredClone(earlier.answer);
    // The first is still being handled: its outcome decides.
    await earlier.running.catch(() => {});
  }
  const running = Promise.resolve().then(handle);
  answers.set(slot, { digest, running });
  try {
    const answer = await running;
    if (answer[0] >= 200 && answer[0] < 300) answers.set(slot, { digest, answer: structuredClone(answer) });
    else answers.delete(slot);
    return answer;
  } catch (err) {
    answers.delete(slot);
    throw err;
  }
}

module.exports = { onceForKey };
