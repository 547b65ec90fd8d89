#pragma once

#include <QString>

namespace AppFonts {
// Registers the embedded Inter faces once; returns the family name ("Inter"),
// or an empty text when the faces could not be loaded. The embedded emoji font
// is registered with them as Inter's fallback.
QString loadInter();
} // namespace AppFonts
