#pragma once

#include <QDateTime>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora::pos {

// One staff member remembered on this device for offline PIN sign-in. The PIN
// itself is never kept: only its salted hash (see PinCredential).
struct CachedStaff
{
    QString id;
    QString email;
    QString fullName;
    QString role;
    QString pinSalt;
    QString pinHash;
    bool canAcceptPayment = true;
    bool canFreeTable = false;
    QDateTime cachedAt; // local time of the last write

    // Throws std::runtime_error when a required field is missing or of the wrong
    // type, a grant is not a truth value, or "cachedAt" cannot be read.
    static CachedStaff fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The stored form of a whole cache: a JSON array of toJson objects whose keys
    // keep the field order above (QJsonObject alone would sort them).
    static QByteArray listToJsonText(const QList<CachedStaff> &entries);

    friend bool operator==(const CachedStaff &, const CachedStaff &) = default;
};

} // namespace velmora::pos
