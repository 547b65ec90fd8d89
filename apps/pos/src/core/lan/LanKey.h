#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace velmora::pos {

// The restaurant's key on the local network. Terminals of one tenant derive
// the same key from the tenant id, so a terminal of another restaurant on the
// same network (a food court), or a host that merely announces itself, cannot
// take part: everything it sends fails the signature check.
//
// The tenant id is no strong secret, so this keeps other restaurants, forged
// and replayed messages out, not someone who knows the id. The key lives in
// memory only: it is never logged, stored or sent, and is wiped when dropped.
class LanKey
{
public:
    // None without a tenant id: such a terminal neither announces nor listens.
    static std::optional<LanKey> fromTenantId(const QString &tenantId);

    LanKey(const LanKey &other) = default;
    LanKey &operator=(const LanKey &other) = default;
    ~LanKey();

    // HMAC-SHA-256 of `message` under the key: 32 bytes.
    QByteArray mac(const QByteArray &message) const;
    // Whether `mac` is the message's HMAC, compared in constant time.
    bool verifies(const QByteArray &message, const QByteArray &mac) const;

    bool operator==(const LanKey &other) const;

private:
    LanKey() = default;
    std::array<unsigned char, 32> m_bytes{};
};

} // namespace velmora::pos
