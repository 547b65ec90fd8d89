#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// Ed25519 detached signatures of update installers. The trusted public key is
// built into the program (CMake cache variable VELMORA_UPDATE_PUBLIC_KEY, hex);
// a build without one verifies nothing and so never starts an installer.
class UpdateSignature
{
public:
    // The signature file published next to an installer: its address plus ".sig".
    static QString signatureSuffix() { return QStringLiteral(".sig"); }

    static QByteArray publicKey();

    // The signature as published: 64 raw bytes, or the same in hex or base64 text.
    static QByteArray decodeSignature(const QByteArray &published);

    // True only when `signature` (as published) is a valid signature of `data`
    // by the holder of `publicKey`.
    static bool verify(const QByteArray &data, const QByteArray &signature,
                       const QByteArray &publicKey = UpdateSignature::publicKey());

    // Tests sign with a key pair of their own; an empty key restores the built-in one.
    static void setPublicKeyForTests(const QByteArray &key);
};

} // namespace velmora::platform
