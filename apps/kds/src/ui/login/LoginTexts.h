#pragma once

#include <QString>

// What the sign-in screen writes the same in every language: the product's
// name and line, an example address, the step count's tail. Its words come
// from the text table.
namespace velmora::kds::texts {

inline const QString kLogoTitle = QStringLiteral("Velmora KDS");
inline const QString kLogoSubtitle = QStringLiteral("Kitchen Display System");
inline const QString kEmailHint = QStringLiteral("metbex@restoran.az");
inline const QString kStepSuffix = QStringLiteral(" / 2");

} // namespace velmora::kds::texts
