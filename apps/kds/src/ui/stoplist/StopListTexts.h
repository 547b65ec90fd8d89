#pragma once

#include <QString>

// The stop list's sign for an empty cell; its words come from the text table.
namespace kds::stoptexts {

inline const QString kNone = QStringLiteral("—");

} // namespace kds::stoptexts
