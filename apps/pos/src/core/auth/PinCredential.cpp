/*
 * Makes and checks the salted hash that stands in for a staff PIN. Creating draws a new salt and
 * derives the hash; checking derives again with the stored salt and compares. The asynchronous
 * forms run the same work on a pool thread, so the calling thread stays free, and the combined
 * form packs salt and hash into one text.
 */
#include "core/auth/PinCredential.h"

#include "core/auth/Pbkdf2Sha256.h"

#include <QByteArray>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <sodium.h>

#include <stdexcept>

namespace velmora::pos {

namespace {

// Creating and checking both come through here, so they use the same rounds and length. Changing
// either constant makes hashes stored earlier stop matching.
QByteArray derive(const QString &pin, const QByteArray &salt)
{
    return pbkdf2Sha256(pin.toUtf8(), salt, PinCredential::kIterations, PinCredential::kHashBytes);
}

QByteArray randomSalt()
{
    // sodium_init is safe to call repeatedly and from several threads.
    if (sodium_init() < 0)
        throw std::runtime_error("the secure random source is not available");
    QByteArray salt(PinCredential::kSaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    return salt;
}

std::optional<QByteArray> decodeBase64(const QString &text)
{
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace

PinCredential PinCredential::create(const QString &pin)
{
    const QByteArray salt = randomSalt();
    return PinCredential{QString::fromLatin1(salt.toBase64()),
                         QString::fromLatin1(derive(pin, salt).toBase64())};
}

bool PinCredential::matches(const QString &pin) const
{
    const auto saltBytes = decodeBase64(salt);
    const auto expected = decodeBase64(hash);
    // Damaged stored values count as a wrong PIN. The length test must come before the comparison,
    // which reads kHashBytes from both sides.
    if (!saltBytes || !expected || saltBytes->isEmpty() || expected->size() != kHashBytes)
        return false;
    const QByteArray actual = derive(pin, *saltBytes);
    if (sodium_init() < 0)
        return false;
    // Compares in constant time, so the duration does not tell how many leading bytes agree.
    return sodium_memcmp(actual.constData(), expected->constData(), static_cast<size_t>(kHashBytes))
            == 0;
}

// The futures are named locals on purpose: this compiler destroys lambda
// temporaries inside a co_await expression twice.
QCoro::Task<PinCredential> PinCredential::createAsync(QString pin)
{
    QFuture<PinCredential> future = QtConcurrent::run([pin] { return PinCredential::create(pin); });
    PinCredential result = co_await future;
    co_return result;
}

QCoro::Task<bool> PinCredential::matchesAsync(QString pin) const
{
    // Copied before the first suspension: the task may outlive the caller's object.
    QFuture<bool> future = QtConcurrent::run([self = *this, pin] { return self.matches(pin); });
    const bool result = co_await future;
    co_return result;
}

QString PinCredential::toCombined() const
{
    return salt + QLatin1Char(':') + hash;
}

std::optional<PinCredential> PinCredential::fromCombined(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Exactly one colon with text on both sides is accepted: "ab:cd" splits into "ab" and "cd",
    // while ":cd", "ab:" and "a:b:c" give none. Base64 has no colon, so the split is unambiguous.
    // The parts are not decoded here; bad Base64 shows only when matches returns false.
    if (colon <= 0 || colon == text.size() - 1 || text.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return std::nullopt;
    return PinCredential{text.left(colon), text.mid(colon + 1)};
}

} // namespace velmora::pos
