#pragma once

#include <QString>

// The stop list's sign for a product without a name; its words come from the
// text table.
namespace velmora::kds::stoplist::texts {

inline const QString kNoName = QStringLiteral("—");

} // namespace velmora::kds::stoplist::texts
