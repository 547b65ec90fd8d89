#pragma once

#include <QString>

namespace velmora::pos {

// Orders texts as people count them ("Masa 2" before "Masa 10"), ignoring
// case. Negative when a comes first, zero when equal, positive when b comes
// first; usable as the comparison of a sort.
int naturalCompare(const QString &a, const QString &b);

} // namespace velmora::pos
