#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora::pos {

// One component of a combo: a product and how many of it.
struct ComboItem
{
    QString productId;
    int quantity = 1;

    QJsonObject toJson() const;
    // `productId` must be text (else std::invalid_argument); `quantity` is any
    // number cut to a whole number, 1 when missing or null.
    static ComboItem fromJson(const QJsonObject &json);

    friend bool operator==(const ComboItem &, const ComboItem &) = default;
};

// The JSON text of combos.items_json for these components, in their order.
QString encodeComboItems(const QList<ComboItem> &items);
// The components stored in combos.items_json. Never fails: text that is not a
// JSON array, or holds an object whose productId is not text, gives an empty
// list; elements that are not objects are skipped.
QList<ComboItem> parseComboItems(const QString &text);

} // namespace velmora::pos
