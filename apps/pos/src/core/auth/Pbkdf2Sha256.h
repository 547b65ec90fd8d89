#pragma once

#include <QByteArray>

namespace velmora::pos {

// PBKDF2 with HMAC-SHA-256 (RFC 8018), `length` bytes from `rounds` rounds.
// The keyed HMAC state is made once and copied for every round, so a round
// costs two SHA-256 compressions and no allocation: a PIN check is a few
// milliseconds of the caller's time, not tens, for the same stored hash.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int rounds, int length);

} // namespace velmora::pos
