/*
 * Reduces text to characters that paper or an editor can show without side effects. ascii() walks
 * the UTF-16 units, joins surrogate pairs and sends each code point through one chain: control
 * test, plain ASCII, the lookup built from kTable, the box-drawing rule and last the question
 * mark. asciiContent() applies that to the text of JSON items, while withoutControls() shares only
 * the control test and keeps other Unicode. The lookup is built once and then only read, so calls
 * do not depend on each other or on their order.
 */
#include "PrintText.h"

#include <QHash>
#include <QJsonObject>

namespace velmora::printing {

namespace {

struct Replacement
{
    char32_t codePoint;
    // A string literal of one or more printable ASCII characters, such as "ss" or "AZN", so a text
    // can grow when replaced. ascii() appends it unchecked, so a new row must hold ASCII as well.
    const char *ascii;
};

// Box-drawing characters (U+2500..U+257F) are drawn from their shape in
// boxDrawing(); control characters become a blank; every other code point
// above 127 prints as "?".
constexpr Replacement kTable[] = {
        // Azerbaijani letters
        {0x0259, "e"},
        {0x018F, "E"},
        {0x015F, "s"},
        {0x015E, "S"},
        {0x00E7, "c"},
        {0x00C7, "C"},
        {0x011F, "g"},
        {0x011E, "G"},
        {0x00FC, "u"},
        {0x00DC, "U"},
        {0x00F6, "o"},
        {0x00D6, "O"},
        {0x0131, "i"},
        {0x0130, "I"},
        // Other accented Latin letters
        {0x00E0, "a"},
        {0x00E1, "a"},
        {0x00E2, "a"},
        {0x00E3, "a"},
        {0x00E4, "a"},
        {0x00E5, "a"},
        {0x00C0, "A"},
        {0x00C1, "A"},
        {0x00C2, "A"},
        {0x00C3, "A"},
        {0x00C4, "A"},
        {0x00C5, "A"},
        {0x00E8, "e"},
        {0x00E9, "e"},
        {0x00EA, "e"},
        {0x00EB, "e"},
        {0x00C8, "E"},
        {0x00C9, "E"},
        {0x00CA, "E"},
        {0x00CB, "E"},
        {0x00EC, "i"},
        {0x00ED, "i"},
        {0x00EE, "i"},
        {0x00EF, "i"},
        {0x00CC, "I"},
        {0x00CD, "I"},
        {0x00CE, "I"},
        {0x00CF, "I"},
        {0x00F2, "o"},
        {0x00F3, "o"},
        {0x00F4, "o"},
        {0x00F5, "o"},
        {0x00F8, "o"},
        {0x00D2, "O"},
        {0x00D3, "O"},
        {0x00D4, "O"},
        {0x00D5, "O"},
        {0x00D8, "O"},
        {0x00F9, "u"},
        {0x00FA, "u"},
        {0x00FB, "u"},
        {0x00D9, "U"},
        {0x00DA, "U"},
        {0x00DB, "U"},
        {0x00F1, "n"},
        {0x00D1, "N"},
        {0x00FD, "y"},
        {0x00FF, "y"},
        {0x00DD, "Y"},
        {0x00DF, "ss"},
        {0x00E6, "ae"},
        {0x00C6, "AE"},
        // Punctuation
        {0x2014, "-"},
        {0x2013, "-"},
        {0x201C, "\""},
        {0x201D, "\""},
        {0x201E, "\""},
        {0x00AB, "\""},
        {0x00BB, "\""},
        {0x2018, "'"},
        {0x2019, "'"},
        {0x2026, "..."},
        {0x00A0, " "},
        {0x2116, "No"},
        // Bullets and separators
        {0x2022, "*"},
        {0x25CF, "*"},
        {0x2023, ">"},
        {0x25E6, "o"},
        {0x2043, "-"},
        {0x00B7, "-"},
        {0x2219, "."},
        // Unicode line and paragraph separators: a document's lines come only from its layout
        {0x2028, " "},
        {0x2029, " "},
        // Signs
        {0x00D7, "x"},
        {0x00F7, "/"},
        {0x00B1, "+/-"},
        {0x00B0, "deg"},
        {0x2192, "->"},
        {0x2190, "<-"},
        {0x2264, "<="},
        {0x2265, ">="},
        {0x2260, "!="},
        {0x2713, "v"},
        {0x2714, "v"},
        {0x2717, "x"},
        {0x2718, "x"},
        {0x26A0, "!"},
        // Currency and marks
        {0x20BC, "AZN"},
        {0x20AC, "EUR"},
        {0x00A3, "GBP"},
        {0x00A5, "JPY"},
        {0x20BA, "TRY"},
        {0x00A2, "c"},
        {0x00A9, "(c)"},
        {0x00AE, "(r)"},
        {0x2122, "(tm)"},
};

// ASCII look-alikes of the box-drawing block: horizontal strokes "-" (double
// ones "="), vertical strokes "|", corners, tees and crossings "+".
QLatin1String boxDrawing(char32_t c)
{
    // Double strokes and diagonals are picked by value first, since the two tests below do not
    // know them and they would end as "+".
    switch (c) {
    case 0x2550: return QLatin1String("=");
    case 0x2551: return QLatin1String("|");
    case 0x2571: return QLatin1String("/");
    case 0x2572: return QLatin1String("\\");
    case 0x2573: return QLatin1String("X");
    default: break;
    }
    // The half strokes from U+2574 on alternate between lying and standing, so an even distance
    // from U+2574 means horizontal. U+2576 is 2 away and gives "-"; U+257D is 9 away and gives
    // "|".
    const bool horizontal = c == 0x2500 || c == 0x2501 || c == 0x2504 || c == 0x2505 || c == 0x2508
            || c == 0x2509 || c == 0x254C || c == 0x254D
            || (c >= 0x2574 && c <= 0x257F && (c - 0x2574) % 2 == 0);
    const bool vertical = c == 0x2502 || c == 0x2503 || c == 0x2506 || c == 0x2507 || c == 0x250A
            || c == 0x250B || c == 0x254E || c == 0x254F
            || (c >= 0x2574 && c <= 0x257F && (c - 0x2574) % 2 == 1);
    if (horizontal)
        return QLatin1String("-");
    if (vertical)
        return QLatin1String("|");
    // Reached by corners such as U+250C, tees and crossings. The caller has to check the block's
    // range first, because any other code point would end here too.
    return QLatin1String("+");
}

bool isControl(char32_t c)
{
    // Tab, line feed and escape count as well, so neither cleaner lets a text bring its own line
    // breaks. U+00A0 lies just above the range and is no control here.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

const QHash<char32_t, QLatin1String> &table()
{
    // Built on the first call; C++ runs this initialiser once even when several threads arrive
    // together. The values only point at the literals in kTable. Of two rows with the same code
    // point the later one would win.
    static const QHash<char32_t, QLatin1String> map = [] {
        QHash<char32_t, QLatin1String> m;
        for (const Replacement &r : kTable)
            m.insert(r.codePoint, QLatin1String(r.ascii));
        return m;
    }();
    return map;
}

} // namespace

QString PrintText::ascii(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto &map = table();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
            const char16_t low = text.at(i + 1).unicode();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The first half carries the upper ten bits, the second the lower ten. U+1F600
                // arrives as D83D DE00: 61 * 1024 + 0x10000 is 0x1F400, and adding the bits 0x200
                // gives 0x1F600.
                codePoint = (char32_t(unit & 0x3FF) * 1024 + 0x10000) | char32_t(low & 0x3FF);
                // Steps over the second half, so that a pair gives one result. A half without its
                // partner keeps its own value, matches no row and becomes one "?".
                ++i;
            }
        }
        // Has to come before the test for 127: the C0 controls and DEL are below 128 and would
        // otherwise be copied to the output.
        if (isControl(codePoint)) {
            out.append(QLatin1Char(' '));
            continue;
        }
        if (codePoint <= 127) {
            out.append(QChar(unit));
            continue;
        }
        const auto it = map.constFind(codePoint);
        if (it != map.constEnd())
            out.append(*it);
        else if (codePoint >= 0x2500 && codePoint <= 0x257F)
            out.append(boxDrawing(codePoint));
        else
            out.append(QLatin1Char('?'));
    }
    return out;
}

QString PrintText::withoutControls(const QString &text)
{
    QString out = text;
    // Each unit is replaced one for one, so the length and all positions stay. Surrogate halves
    // fall into none of the ranges, which keeps pairs whole.
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool layout = u == 0x061C || u == 0x200E || u == 0x200F || u == 0x2028 || u == 0x2029
                || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (isControl(u) || layout)
            c = QLatin1Char(' ');
    }
    return out;
}

QJsonArray PrintText::asciiContent(const QJsonArray &content)
{
    QJsonArray out;
    for (const QJsonValue &item : content) {
        if (item.isObject()) {
            // The change is made in a copy, so the caller's array keeps its text and the copy must
            // be appended here. Objects without a string "text" fall through to the plain append
            // below.
            QJsonObject object = item.toObject();
            const QJsonValue text = object.value(QStringLiteral("text"));
            if (text.isString()) {
                object.insert(QStringLiteral("text"), ascii(text.toString()));
                out.append(object);
                continue;
            }
        }
        out.append(item);
    }
    return out;
}

int PrintText::tableSize()
{
    // Counts rows, so a code point listed twice would make this larger than the lookup.
    return int(std::size(kTable));
}

QList<char32_t> PrintText::tableSources()
{
    QList<char32_t> sources;
    sources.reserve(qsizetype(std::size(kTable)));
    for (const Replacement &r : kTable)
        sources.append(r.codePoint);
    return sources;
}

} // namespace velmora::printing
