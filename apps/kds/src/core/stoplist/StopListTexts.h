#pragma once

#include <QString>

// The stop list's fixed Azerbaijani texts that its service gives.
namespace kds::stoplist::texts {

inline const QString kMalformedAnswer = QStringLiteral("Exception: Server cavabı düzgün deyil");
inline const QString kNoName = QStringLiteral("—");
inline const QString kLimitNotSaved = QStringLiteral("Limit yenilənmədi");
inline const QString kLimitNotSavedPrefix = QStringLiteral("Limit yenilənmədi: ");

} // namespace kds::stoplist::texts
