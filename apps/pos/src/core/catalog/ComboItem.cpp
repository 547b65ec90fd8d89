/*
 * Turns combo components into the compact JSON text a combo row stores, and back. The two
 * directions treat trouble differently: fromJson throws on a component it cannot accept, and
 * parseComboItems catches that, so its callers see a list and no exception.
 */
#include "core/catalog/ComboItem.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora::pos {

QJsonObject ComboItem::toJson() const
{
    return QJsonObject{{QStringLiteral("productId"), productId},
                       {QStringLiteral("quantity"), quantity}};
}

ComboItem ComboItem::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("productId"));
    if (!id.isString())
        throw std::invalid_argument("combo item productId is not text");
    ComboItem item;
    item.productId = id.toString();
    const QJsonValue quantity = json.value(QStringLiteral("quantity"));
    if (quantity.isUndefined() || quantity.isNull()) {
        item.quantity = 1;
    } else {
        // The range check has to come before the cast, since converting a double outside int's
        // range is undefined. 2.9 becomes 2 and -2.9 becomes -2, while 2147483648 is refused; zero
        // and negative quantities pass.
        const double number = quantity.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!quantity.isDouble() || !std::isfinite(number)
            || std::fabs(number) > double(std::numeric_limits<int>::max()))
            throw std::invalid_argument("combo item quantity is not a whole number");
        item.quantity = int(std::trunc(number));
    }
    return item;
}

QString encodeComboItems(const QList<ComboItem> &items)
{
    QJsonArray array;
    for (const ComboItem &item : items)
        array.append(item.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<ComboItem> parseComboItems(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return {};
    QList<ComboItem> items;
    // One bad object costs the whole list: components already read into items are dropped too.
    try {
        for (const QJsonValue &element : doc.array())
            if (element.isObject())
                items << ComboItem::fromJson(element.toObject());
    } catch (const std::invalid_argument &) {
        return {};
    }
    return items;
}

} // namespace velmora::pos
