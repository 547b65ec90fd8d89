#pragma once

#include <QString>

// What the board and the order card write the same in every language: the
// delivery services' own names and signs. Their words come from the text table.
namespace velmora::kds::boardtexts {

inline const QString kWolt = QStringLiteral("Wolt");
inline const QString kBoltFood = QStringLiteral("Bolt Food");
inline const QString kYandexFood = QStringLiteral("Yandex Food");
inline const QString kNoPlace = QStringLiteral("—");
inline const QString kQuantitySign = QStringLiteral("×");
inline const QString kLineNotePrefix = QStringLiteral("⚠ ");

} // namespace velmora::kds::boardtexts
