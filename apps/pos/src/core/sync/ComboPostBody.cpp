/*
 * Turns a stored combo into the JSON bytes posted to the server. The stored items text is parsed
 * and checked component by component first, and an unreadable part gives no body at all; only then
 * are the combo's own fields written, in the order of the calls.
 */
#include "core/sync/ComboPostBody.h"

#include "core/sync/SyncJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora::pos {

std::optional<QByteArray> buildComboPostBody(const ComboEntity &combo)
{
    QJsonParseError error{};
    const QJsonDocument items = QJsonDocument::fromJson(combo.itemsJson().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !items.isArray())
        return std::nullopt;
    SyncJson::List components;
    for (const QJsonValue &element : items.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject item = element.toObject();
        const QJsonValue productId = item.value(QStringLiteral("productId"));
        const QJsonValue quantity = item.value(QStringLiteral("quantity"));
        if (!productId.isString())
            return std::nullopt;
        qint64 count = 1;
        // The bound comes before the cast because a double outside the range of qint64 has no
        // defined conversion. 2.9 gives 2 and -2.9 gives -2, while 1e16 falls to the branch below
        // and refuses the combo; null or absent keeps 1.
        if (quantity.isDouble() && std::isfinite(quantity.toDouble())
            && std::abs(quantity.toDouble()) < 9.0e15)
            count = qint64(std::trunc(quantity.toDouble()));
        else if (!quantity.isNull() && !quantity.isUndefined())
            return std::nullopt;
        components.add(SyncJson()
                               .text(QStringLiteral("productId"), productId.toString())
                               .integer(QStringLiteral("quantity"), count));
    }

    SyncJson body;
    body.text(QStringLiteral("id"), combo.id()).text(QStringLiteral("name"), combo.name());
    // An absent text and an empty one count alike, so the dereference is reached only with a value
    // present.
    if (!combo.description().value_or(QString()).isEmpty())
        body.text(QStringLiteral("description"), *combo.description());
    if (!combo.imageUrl().value_or(QString()).isEmpty())
        body.text(QStringLiteral("imageUrl"), *combo.imageUrl());
    body.amount(QStringLiteral("price"), combo.price())
            .boolean(QStringLiteral("isActive"), combo.isActive())
            .integer(QStringLiteral("sortOrder"), combo.sortOrder())
            .boolean(QStringLiteral("isCombo"), true)
            .list(QStringLiteral("comboComponents"), components);
    return body.bytes();
}

} // namespace velmora::pos
