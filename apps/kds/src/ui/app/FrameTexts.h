#pragma once

#include <QString>

// The frame's window title (the product's name) and its back sign; its words
// come from the text table.
namespace velmora::kds::texts {

inline const QString kWindowTitle = QStringLiteral("Velmora KDS");
inline const QString kBack = QStringLiteral("←");

} // namespace velmora::kds::texts
