/*
 * Makes a throwaway libsodium signing key pair and makes UpdateSignature check against its public
 * half, so tests can produce installer signatures that pass.
 */
#pragma once

#include "core/update/UpdateSignature.h"

#include <QByteArray>

#include <sodium.h>

// A key pair made for one test; its public key replaces the built-in one
// while the object lives.
class TestSigningKey
{
public:
    // libsodium must be initialised before a key is made. A repeated sodium_init() returns 1, not
    // an error, so only a negative result aborts.
    TestSigningKey()
    {
        if (sodium_init() < 0)
            abort();
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(m_secretKey.data()));
        UpdateSignature::setPublicKeyForTests(publicKey);
    }
    ~TestSigningKey() { UpdateSignature::setPublicKeyForTests({}); }

    // Returns a detached signature of crypto_sign_BYTES bytes without the data itself. That length
    // is fixed, so the length output is null.
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char *>(m_secretKey.constData()));
        return signature;
    }

    QByteArray publicKey;

private:
    QByteArray m_secretKey;
};
