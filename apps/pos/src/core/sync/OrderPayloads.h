#pragma once

#include "core/cart/models/ModifierSelection.h"
#include "core/sync/SyncJson.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// The forms in which an order's lines are stored and leave the terminal.
namespace OrderPayloads {

// A cart line that sells a combo has the product id "combo:" + the combo's id.
bool isComboProductId(const QString &productId);
QString comboIdOf(const QString &productId);

// The stored modifier list (order_items.modifiers_json): a JSON array of
// {"id","name","price"} objects in the line's order; none when the line has no
// modifiers (never the text of an empty array).
std::optional<QString> storedModifiers(const QList<ModifierSelection> &modifiers);
// The same objects as a list of a sync payload item ("modifiers").
SyncJson::List modifierList(const QList<ModifierSelection> &modifiers);

// The "clientItemId" of the component item at `position` (0 for the line's
// first payload item) of a combo line: a name-based UUID of the line id and
// the position, so that whoever knows the line can find its components again.
QString comboComponentItemId(const QString &lineId, int position);
// The ids of the parts at positions 0 to `count` - 1.
QStringList comboComponentItemIds(const QString &lineId, qsizetype count);

// `amount` in whole qəpik shared out in proportion to `weights` (none below 0):
// each share is the qəpik of its part cut down, and what the cuts leave over
// (less than a qəpik a part) goes whole to the part of the largest weight (the
// first of equals), so the shares always add up to the amount rounded to the
// qəpik. All weights 0: everything on the first part. One share per weight.
QList<qint64> qepikShares(double amount, const QList<double> &weights);

// The JSON object text with the elements at `indices` taken out of its
// top-level list `key`; every other byte stays as it was (member order and
// number forms included). None when the text is not an object holding such a
// list.
std::optional<QByteArray> withoutListElements(const QByteArray &objectText, const QString &key,
                                              const QList<int> &indices);

// The JSON object text with the values of some of its top-level members
// replaced by the given JSON texts; a member the object does not have is not
// added, and every other byte stays as it was. None when the text is not an
// object.
std::optional<QByteArray> withMemberValues(const QByteArray &objectText,
                                           const QList<QPair<QString, QByteArray>> &values);

} // namespace OrderPayloads

} // namespace velmora::pos
