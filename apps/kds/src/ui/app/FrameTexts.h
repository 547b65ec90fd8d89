#pragma once

#include <QString>

// The frame's fixed texts (the display speaks Azerbaijani only).
namespace kds::texts {

inline const QString kWindowTitle = QStringLiteral("Velmora KDS");
inline const QString kStopListTitle = QStringLiteral("Stop siyahısı");
inline const QString kSettingsTitle = QStringLiteral("Tənzimləmələr");
inline const QString kBoardTitle = QStringLiteral("Sifarişlər");
inline const QString kBack = QStringLiteral("←");

} // namespace kds::texts
