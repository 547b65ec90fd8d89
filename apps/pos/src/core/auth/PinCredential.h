#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

// The stored form of a PIN: never the PIN itself, only a random 16-byte salt and
// the PBKDF2-HMAC-SHA-256 hash of the PIN's UTF-8 bytes (32 bytes), both in
// standard Base64 with padding.
struct PinCredential
{
    QString salt; // 24 characters
    QString hash; // 44 characters

    // PBKDF2 rounds for every credential. Stored credentials carry no round
    // count, so this number is part of their format and never changes. What a
    // guess at a stolen store costs is set by the rounds, not by how fast this
    // program computes them; a check here takes a few milliseconds, and the
    // offline check derives once per cached staff member.
    static constexpr int kIterations = 40000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kHashBytes = 32;

    // A new credential with a fresh salt from the system's secure random source.
    // Blocking (one derivation): call it off the interface thread.
    static PinCredential create(const QString &pin);
    // True when `pin` hashed with this salt gives this hash (constant-time
    // comparison). A damaged salt or hash never matches. Blocking.
    bool matches(const QString &pin) const;

    // The same two, run on the worker pool and awaited.
    static QCoro::Task<PinCredential> createAsync(QString pin);
    QCoro::Task<bool> matchesAsync(QString pin) const;

    // The one-key form "salt:hash" of the last sign-in; absent when malformed.
    QString toCombined() const;
    static std::optional<PinCredential> fromCombined(const QString &text);

    friend bool operator==(const PinCredential &, const PinCredential &) = default;
};

} // namespace velmora::pos
