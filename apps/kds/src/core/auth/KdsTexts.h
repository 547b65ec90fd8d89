#pragma once

#include <QString>

// The name a signed-in account without one goes by: it stands where a staff
// member's name would, so it is a name, not a text. The services' words come
// from the text table.
namespace velmora::kds::texts {

inline const QString kDefaultUserName = QStringLiteral("Kitchen");

} // namespace velmora::kds::texts
