/*
 * Derives a key of the wanted length from a password and a salt, one 32-byte HMAC block after
 * another. Each block starts from the salt and its own number, then feeds its result back through
 * the HMAC and XORs all the results together. The work therefore grows with both the rounds and
 * the number of blocks.
 */
#include "core/auth/Pbkdf2Sha256.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace velmora::pos {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int rounds, int length)
{
    if (rounds < 1 || length < 0)
        throw std::invalid_argument("PBKDF2 needs at least one round and a length");
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptographic library could not start");
    constexpr int blockBytes = crypto_auth_hmacsha256_BYTES;

    crypto_auth_hmacsha256_state keyed;
    crypto_auth_hmacsha256_init(&keyed,
                                reinterpret_cast<const unsigned char *>(password.constData()),
                                static_cast<size_t>(password.size()));

    // May start uninitialized because the loop writes every byte; length 0 skips the loop and
    // returns an empty array.
    QByteArray out(length, Qt::Uninitialized);
    std::array<unsigned char, blockBytes> u{};
    std::array<unsigned char, blockBytes> sum{};
    for (quint32 block = 1; (block - 1) * blockBytes < static_cast<quint32>(length); ++block) {
        // The block number counts from 1 and goes in with its highest byte first, as the standard
        // demands; another order would change every hash.
        const unsigned char index[4] = {
                static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        crypto_auth_hmacsha256_state state = keyed;
        crypto_auth_hmacsha256_update(&state,
                                      reinterpret_cast<const unsigned char *>(salt.constData()),
                                      static_cast<unsigned long long>(salt.size()));
        crypto_auth_hmacsha256_update(&state, index, sizeof index);
        crypto_auth_hmacsha256_final(&state, u.data());
        sum = u;
        // Starts at 1 because the salted HMAC above was the first round.
        for (int round = 1; round < rounds; ++round) {
            state = keyed;
            crypto_auth_hmacsha256_update(&state, u.data(), u.size());
            crypto_auth_hmacsha256_final(&state, u.data());
            for (int i = 0; i < blockBytes; ++i)
                sum[i] ^= u[i];
        }
        const int offset = static_cast<int>(block - 1) * blockBytes;
        // The last block may be cut: for length 40, block 1 fills bytes 0 to 31 and block 2 gives
        // only min(32, 40 - 32) = 8 bytes.
        std::memcpy(out.data() + offset, sum.data(), std::min(blockBytes, length - offset));
    }
    sodium_memzero(&keyed, sizeof keyed);
    sodium_memzero(u.data(), u.size());
    sodium_memzero(sum.data(), sum.size());
    return out;
}

} // namespace velmora::pos
