#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// A product modifier as the server lists it. Ids are kept as texts (the
// server may send numbers); a price that cannot be read is 0.
struct ModifierRecord
{
    QString id;
    QString name;
    double price = 0;
    QString description;
    bool isActive = true;
    QStringList categoryIds;
    QStringList productIds;

    friend bool operator==(const ModifierRecord &, const ModifierRecord &) = default;
};

// A modifier as the dialog saves it. The price is in cents, so what is sent is
// exactly what was typed.
struct ModifierForm
{
    QString name;
    qint64 priceCents = 0;
    QString description;
    bool isActive = true;
    QStringList categoryIds; // in the order they were chosen
    QStringList productIds;

    friend bool operator==(const ModifierForm &, const ModifierForm &) = default;
};

// The records of a "/menu/modifiers" answer: a bare list, or a list under
// "data"; anything else is no records. Entries that are not objects, or lack
// an id or a name, are skipped. Sorted by name in plain character order.
QList<ModifierRecord> modifierRecordsOf(const QJsonValue &answer);

// The JSON text of a create or an update: name, price, description, isActive,
// categoryIds, productIds, in that order; texts trimmed.
QByteArray modifierBody(const ModifierForm &form);

// A typed price in cents: empty is 0; else digits with at most two decimals
// after one "," or ".", from 0 to 999 999.99. Signs, exponents, blanks inside,
// "inf" and "nan" are no price.
std::optional<qint64> readModifierPrice(const QString &text);

// The price as the dialog's field shows a stored modifier's: two decimals.
QString modifierPriceText(double price);

} // namespace velmora::pos
