#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::pos {

// One sales channel of the restaurant (a delivery platform, a phone line).
// The server's form is also the form of the local cache.
struct SalesChannel
{
    QString id;
    QString name;
    // An order on this channel needs a delivery address.
    bool requiresAddress = false;
    bool isActive = true;
    int sortOrder = 0;

    // Lenient on the id, name and sort order (any id as text, an absent one as
    // "null"; an absent name empty; a sort order that is no number 0, a
    // fraction cut off); strict on the two truth values: present (not null)
    // but not a truth value throws DataFormatError.
    static SalesChannel fromJson(const QJsonObject &json);
    // All five members.
    QJsonObject toJson() const;

    friend bool operator==(const SalesChannel &, const SalesChannel &) = default;
};

} // namespace velmora::pos
