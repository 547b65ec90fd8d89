#pragma once

#include <QString>

// The stop list's sign for an empty cell; its words come from the text table.
namespace velmora::kds::stoptexts {

inline const QString kNone = QStringLiteral("—");

} // namespace velmora::kds::stoptexts
