'use strict';

// The secrets the restaurant keeps on the server (platform keys, webhook
// secrets, the bot's key): what a value may be, and how it is answered. An
// answer never carries a secret whole: every character but the last four is
// a "•", and a secret of eight characters or fewer is all "•".

const { refuse } = require('./fields');

const MAX_SECRET_LENGTH = 256;
const SECRET_PATTERN = /^[^\s\p{C}]+$/u;

// A given secret: a text of 1 to 256 printable characters without blanks.
// Undefined when the body leaves it out (the stored one stays).
function optionalSecret(body, key) {
  const value = body[key];
  if (value === undefined) return undefined;
  if (typeof value !== 'string' || [...value].length > MAX_SECRET_LENGTH || !SECRET_PATTERN.test(value)) {
    refuse(key, `must be 1 to ${MAX_SECRET_LENGTH} printable characters without blanks`);
  }
  return value;
}

function maskedSecret(value) {
  if (typeof value !== 'string' || value === '') return null;
  const chars = [...value];
  if (chars.length <= 8) return '•'.repeat(chars.length);
  return '•'.repeat(chars.length - 4) + chars.slice(-4).join('');
}

module.exports = { MAX_SECRET_LENGTH, optionalSecret, maskedSecret };
