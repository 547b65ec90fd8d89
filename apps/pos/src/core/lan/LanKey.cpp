/*
 * Derives the restaurant key from the tenant id, then makes and checks message HMACs under it with
 * libsodium. Outside code gets a key only from fromTenantId or by copying one, since the default
 * constructor is private.
 */
#include "core/lan/LanKey.h"

#include <sodium.h>

#include <stdexcept>

namespace velmora::pos {

namespace {

// What the tenant id signs to become the key; a new label makes a new key
// (terminals with different labels no longer hear each other).
constexpr char kLanKeyLabel[] = "velmora-lan-key-v1";

void requireSodium()
{
    // sodium_init is safe to call repeatedly and from several threads.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

std::optional<LanKey> LanKey::fromTenantId(const QString &tenantId)
{
    // " t1 " and "t1" give the same key, and an id of blanks gives none. Letter case is kept, so
    // "T1" gives another key.
    const QByteArray id = tenantId.trimmed().toUtf8();
    if (id.isEmpty())
        return std::nullopt;
    requireSodium();
    LanKey key;
    crypto_auth_hmacsha256_state state;
    // The id is the HMAC key and the label is the message. This multi-part form takes a key of any
    // length, while the single call in mac needs exactly 32 bytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(id.constData()),
                                static_cast<size_t>(id.size()));
    // sizeof counts the closing zero of the label, which is not part of the message.
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(kLanKeyLabel),
                                  sizeof(kLanKeyLabel) - 1);
    crypto_auth_hmacsha256_final(&state, key.m_bytes.data());
    sodium_memzero(&state, sizeof(state));
    return key;
}

LanKey::~LanKey()
{
    // Unlike a plain memset on a dying object, this wipe is not optimised away. Each copy of a key
    // wipes its own bytes.
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

QByteArray LanKey::mac(const QByteArray &message) const
{
    requireSodium();
    QByteArray out(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char *>(out.data()),
                           reinterpret_cast<const unsigned char *>(message.constData()),
                           static_cast<unsigned long long>(message.size()), m_bytes.data());
    return out;
}

bool LanKey::verifies(const QByteArray &message, const QByteArray &mac) const
{
    // The verify call reads 32 bytes whatever the array holds, so another size must be turned away
    // first.
    if (mac.size() != crypto_auth_hmacsha256_BYTES)
        return false;
    requireSodium();
    return crypto_auth_hmacsha256_verify(
                   reinterpret_cast<const unsigned char *>(mac.constData()),
                   reinterpret_cast<const unsigned char *>(message.constData()),
                   static_cast<unsigned long long>(message.size()), m_bytes.data())
            == 0;
}

bool LanKey::operator==(const LanKey &other) const
{
    return sodium_memcmp(m_bytes.data(), other.m_bytes.data(), m_bytes.size()) == 0;
}

} // namespace velmora::pos
