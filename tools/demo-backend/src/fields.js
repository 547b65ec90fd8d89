'use strict';

// Checks of a request body's fields. A field that fails is refused as a
// server refuses it: 400 with a message that names the field ("\"deviceId\"
// is required", "\"success\" must be true or false"). A field inside an object
// field is named with a dot ("autoAccept.qrMenu"). Each check gives the value
// it accepted; the checks run in the order a route calls them, so the first
// wrong field is the one reported.

const { HttpError } = require('./http');

function refuse(key, what) {
  throw new HttpError(400, `"${key}" ${what}`);
}

function valueAt(body, key) {
  let value = body;
  for (const part of key.split('.')) value = value === undefined || value === null ? undefined : value[part];
  return value;
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A text that must be there: refused as "is required" when it is missing, not
// a text, empty, or only blanks (unless `blankAllowed`). `strict`: a value of
// another kind is refused as "must be a string" instead. `expected` words
// every refusal as "must be <expected>".
function requiredText(body, key, { blankAllowed = false, strict = false, expected } = {}) {
  const value = valueAt(body, key);
  if (strict && value !== undefined && value !== null && typeof value !== 'string') refuse(key, 'must be a string');
  if (typeof value !== 'string' || value === '' || (!blankAllowed && value.trim() === '')) {
    refuse(key, expected ? `must be ${expected}` : 'is required');
  }
  return value;
}

// A text that may be left out (undefined or null: gives undefined); anything
// else but a text is refused as "must be <expected>" ("a string" unless given).
function optionalText(body, key, { expected = 'a string' } = {}) {
  const value = valueAt(body, key);
  if (value === undefined || value === null) return undefined;
  if (typeof value !== 'string') refuse(key, `must be ${expected}`);
  return value;
}

function requiredBoolean(body, key) {
  const value = valueAt(body, key);
  if (typeof value !== 'boolean') refuse(key, 'must be true or false');
  return value;
}

// Only a missing field (undefined) may be left out; null is refused.
function optionalBoolean(body, key) {
  const value = valueAt(body, key);
  return value === undefined ? undefined : requiredBoolean(body, key);
}

function requiredObject(body, key) {
  const value = valueAt(body, key);
  if (!isObject(value)) refuse(key, 'must be an object');
  return value;
}

// Only a missing field (undefined) may be left out; null is refused.
function optionalObject(body, key) {
  const value = valueAt(body, key);
  return value === undefined ? undefined : requiredObject(body, key);
}

function requiredList(body, key) {
  const value = valueAt(body, key);
  if (!Array.isArray(value)) refuse(key, 'must be a list');
  return value;
}

// Only a missing field (undefined) may be left out; null is refused.
function optionalList(body, key) {
  const value = valueAt(body, key);
  return value === undefined ? undefined : requiredList(body, key);
}

// A whole number from `min` to `max`; `fallback`, when given, stands for a
// missing one (undefined or null).
function wholeNumber(body, key, { min, max, fallback }) {
  const given = valueAt(body, key);
  const value = fallback !== undefined ? given ?? fallback : given;
  if (!Number.isInteger(value) || value < min || value > max) refuse(key, `must be a whole number from ${min} to ${max}`);
  return value;
}

module.exports = {
  refuse,
  requiredText,
  optionalText,
  requiredBoolean,
  optionalBoolean,
  requiredObject,
  optionalObject,
  requiredList,
  optionalList,
  wholeNumber,
};
