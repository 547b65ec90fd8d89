#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::pos {

// The stored form of a product's modifiers (products.modifiers_json), read by
// the modifier picker: a compact JSON list of groups in the order their first
// modifier came, each
//
//     {"groupId":"sous","groupName":"Sous","required":false,"multiSelect":true,
//      "options":[{"id":"m1","name":"Ketçup","price":0.5,"isDefault":true}]}
//
// with its options ordered by the modifiers' sort order (input order among
// equals) and "isDefault" only on options chosen by default. Prices are always
// written with a fraction (2.0), other text as itself (no \u escapes).
//
// `modifiers` is the server product's "modifiers" value: a list of links
// {"modifier": {...}, "isRequired", "isDefault"}. Links and modifiers that are
// not objects and inactive modifiers are skipped; an unreadable price is 0.
// Gives no value when no group results (null, not a list, nothing active).
// A value of the wrong kind (a "groupName" that is not text, an "id" or
// "name" that is not text, a "sortOrder" that is not a whole number) throws
// DataFormatError naming the modifier.
std::optional<QString> buildModifiersGrouped(const QJsonValue &modifiers);

// The group id of a group name: the name trimmed, lower-cased independently
// of any language ("I" gives "i"), every character other than a-z, 0-9 and
// "əüöğışç" replaced by "_" (a character beyond 16 bits gives two), and every
// run of "_" made one.
QString modifierGroupId(const QString &groupName);

} // namespace velmora::pos
