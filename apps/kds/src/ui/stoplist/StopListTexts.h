#pragma once

#include <QString>

// The stop list screen's fixed Azerbaijani texts, spelled once.
namespace kds::stoptexts {

inline const QString kTitle = QStringLiteral("Stop siyahısı");
inline const QString kSearchHint = QStringLiteral("Axtarış");
inline const QString kCategoryHint = QStringLiteral("Kateqoriya");
inline const QString kKitchenHint = QStringLiteral("Mətbəx");
inline const QString kAll = QStringLiteral("Hamısı");
inline const QString kProductHeading = QStringLiteral("Məhsul");
inline const QString kKitchenHeading = QStringLiteral("Mətbəx");
inline const QString kLimitHeading = QStringLiteral("Limit");
inline const QString kErrorPrefix = QStringLiteral("Xəta: ");
inline const QString kNothingFound = QStringLiteral("Məhsul tapılmadı");
inline const QString kNone = QStringLiteral("—");
inline const QString kClearLimit = QStringLiteral("Limiti sil");

} // namespace kds::stoptexts
