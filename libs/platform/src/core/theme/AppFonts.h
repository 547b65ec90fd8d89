#pragma once

#include <QString>

namespace AppFonts {
// Registers the embedded Inter faces once; returns the family name ("Inter"),
// or an empty text when the faces could not be loaded. The embedded emoji font
// is registered with them as Inter's fallback.
QString loadInter();

// Registers a font embedded in the program (a ":/" path) and gives its id, as
// QFontDatabase::addApplicationFont does. A font stored uncompressed is read
// where it lies in the program's image rather than copied: only the parts
// drawn are ever read into memory, where a copy holds the whole file (the
// emoji font is 10 MB, most of it pictures of emoji never shown).
int addEmbeddedFont(const QString &path);
} // namespace AppFonts
