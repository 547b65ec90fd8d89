#pragma once

#include <QString>

namespace velmora::platform {

namespace AppFonts {
// Registers the Inter faces once; returns the family name ("Inter"), or an
// empty text when the faces could not be loaded. The colour emoji font is
// registered with them as Inter's fallback. Each face is read from the file
// the system's font package installed when that file is the one the program
// was built with (see addInstalledOrEmbedded), else from the embedded copy.
QString loadInter();

// Registers a font embedded in the program (a ":/" path) and gives its id, as
// QFontDatabase::addApplicationFont does. A font stored uncompressed is read
// where it lies in the program's image rather than copied: only the parts
// drawn are ever read into memory, where a copy holds the whole file (the
// emoji font is 10 MB, most of it pictures of emoji never shown).
int addEmbeddedFont(const QString &path);

// Where addInstalledOrEmbedded took a font from.
enum class FontOrigin { InstalledFile, Embedded };

struct AddedFont
{
    int id = -1; // as QFontDatabase::addApplicationFont gives it; -1: not registered
    FontOrigin origin = FontOrigin::Embedded;
};

// Registers the font file `installed` (one a system package put in place)
// when it is there and has the size of the embedded copy `embedded`: the
// same font, so text is drawn exactly as with the copy, and the font system
// reads the file itself, without going through the program's resources.
// Otherwise (no such file, another version of the font, a file the font
// system refuses) the embedded copy is registered.
AddedFont addInstalledOrEmbedded(const QString &installed, const QString &embedded);
} // namespace AppFonts

} // namespace velmora::platform
