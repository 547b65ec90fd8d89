#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

namespace velmora::printing {

// Thermal printers get 7-bit ASCII only: no code table is ever selected on the
// printer. Every text on its way to paper (and every text item sent to the print
// bridge) passes this one transliteration.
class PrintText
{
public:
    // Azerbaijani and other accented Latin letters, typographic punctuation,
    // bullets, box-drawing characters and currency signs become ASCII; any other
    // character above 127 becomes one "?" (a surrogate pair counts as one
    // character). Control characters (C0, DEL, C1) and the Unicode line and
    // paragraph separators become a blank, so an outside text can neither send
    // a printer command nor break a line; printable ASCII stays as it is.
    static QString ascii(const QString &text);

    // The same cleaning for text that stays Unicode (a report copy opened in an
    // editor): control characters, the line and paragraph separators and the
    // bidirectional marks, overrides and isolates (which reorder or hide what
    // follows them) each become a blank; every other character stays.
    static QString withoutControls(const QString &text);

    // A new list of print-bridge content items in which every item whose "text"
    // is a string is a copy with only that text transliterated; all other items
    // are kept as they are.
    static QJsonArray asciiContent(const QJsonArray &content);

    // How many code points the table replaces (for tests of the table itself).
    static int tableSize();
    // The code points the table replaces, in table order.
    static QList<char32_t> tableSources();
};

} // namespace velmora::printing
