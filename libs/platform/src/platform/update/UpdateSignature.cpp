/*
 * Decides whether a detached signature matches some data under a public key, using libsodium.
 * verify() first makes sure the library is ready and the key has the right length, then has
 * decodeSignature() bring the published form down to raw bytes. publicKey() supplies the default
 * key, and a key set for tests takes its place through the shared testKey().
 */
#include "UpdateSignature.h"

#include <sodium.h>

#include <optional>

#ifndef VELMORA_UPDATE_PUBLIC_KEY
#define VELMORA_UPDATE_PUBLIC_KEY ""
#endif

namespace velmora::platform {

namespace {

std::optional<QByteArray> &testKey()
{
    static std::optional<QByteArray> key;
    return key;
}

bool sodiumReady()
{
    // sodium_init() returns 0 the first time, 1 when already initialised and -1 on failure. The
    // outcome is kept for the life of the process, so a failure is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray UpdateSignature::publicKey()
{
    if (testKey())
        return *testKey();
    return QByteArray::fromHex(QByteArrayLiteral(VELMORA_UPDATE_PUBLIC_KEY));
}

void UpdateSignature::setPublicKeyForTests(const QByteArray &key)
{
    if (key.isEmpty())
        testKey().reset();
    else
        testKey() = key;
}

QByteArray UpdateSignature::decodeSignature(const QByteArray &published)
{
    // Raw bytes are returned before any trimming, since a signature byte may happen to equal a
    // space or newline.
    if (published.size() == crypto_sign_BYTES)
        return published;
    const QByteArray text = published.trimmed();
    const QByteArray hex = QByteArray::fromHex(text);
    // fromHex() skips characters that are not hex, so the text must also be exactly 128 characters
    // long. Read as base64, those 128 characters would give 96 bytes, so the two forms cannot be
    // confused.
    if (hex.size() == crypto_sign_BYTES && text.size() == 2 * crypto_sign_BYTES)
        return hex;
    const auto base64 =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (base64 && base64.decoded.size() == crypto_sign_BYTES)
        return base64.decoded;
    return {};
}

bool UpdateSignature::verify(const QByteArray &data, const QByteArray &signature,
                             const QByteArray &publicKey)
{
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const QByteArray raw = decodeSignature(signature);
    // libsodium takes no length for the signature and reads crypto_sign_BYTES from the pointer, so
    // a shorter buffer must not reach it.
    if (raw.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
                   reinterpret_cast<const unsigned char *>(raw.constData()),
                   reinterpret_cast<const unsigned char *>(data.constData()),
                   static_cast<unsigned long long>(data.size()),
                   reinterpret_cast<const unsigned char *>(publicKey.constData()))
            == 0;
}

} // namespace velmora::platform
