#pragma once

#include <QRgb>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// The fixed choices of the stock dialogs, as the server stores them: unit
// words, category icons and category colours.
namespace StockVocabulary {
// The units offered when a menu product is put under tracking.
const QStringList &setupUnits();
// The units offered for a stock-only product.
const QStringList &productUnits();
const QStringList &categoryIcons();
// "#14B8A6" first.
const QStringList &categoryColours();
// A stored colour with every "#" dropped, when six hexadecimal digits remain.
std::optional<QRgb> colourOf(const QString &stored);
} // namespace StockVocabulary

} // namespace velmora::pos
