#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velmora::platform {

// The members of a JSON object text in the order they are written there
// (QJsonObject sorts them by name). None when the text is not one JSON object.
// A name written more than once stands at its first place, with the value
// QJsonObject gives it.
std::optional<QList<QPair<QString, QJsonValue>>> jsonObjectMembersInOrder(const QByteArray &json);

// A compact JSON object text with its members in the given order (the reverse
// of jsonObjectMembersInOrder), for records whose readers expect that order.
QByteArray jsonObjectTextInOrder(const QList<QPair<QString, QJsonValue>> &members);

} // namespace velmora::platform
