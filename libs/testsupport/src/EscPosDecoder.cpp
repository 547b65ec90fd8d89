/*
 * Walks the bytes once from the front, matching a known command at each position and skipping
 * exactly its length, so that parameters and image data are not taken for text. The pieces gather
 * in a current line that a line feed or a printing command closes. The other two functions build
 * on that list: one joins it into a single text, the other strips the styling with regular
 * expressions that rely on the brace notation made here.
 */
#include "EscPosDecoder.h"

#include <QRegularExpression>

namespace {

// Gives -1 past the end, which equals no byte value, so commands can be compared without a length
// check first.
int u8(const QByteArray &b, qsizetype i)
{
    return i < b.size() ? uchar(b.at(i)) : -1;
}

} // namespace

QStringList decodeEscPos(const QByteArray &b)
{
    QStringList lines;
    QString cur;
    // Tells an unfinished last line from none: "A\nB" gives two lines, "A\n" only one.
    bool open = false; // something written on the current line
    auto endLine = [&] {
        lines.append(cur);
        cur.clear();
        open = false;
    };
    auto command = [&](const QString &c) {
        cur += QLatin1Char('{') + c + QLatin1Char('}');
        open = true;
    };
    // Commands that print what is buffered end the decoded line.
    auto ownLine = [&](const QString &c) {
        command(c);
        endLine();
    };

    qsizetype i = 0;
    const qsizetype n = b.size();
    // Branches that need parameters check that these are present. A command cut off by the end of
    // the input falls through to the last branches: ESC a alone shows as "{0x1b}a".
    while (i < n) {
        const int c = u8(b, i);
        const int c1 = u8(b, i + 1);
        if (c == 0x0A) {
            endLine();
            ++i;
        } else if (c == 0x1B && c1 == '$' && i + 3 < n) {
            // Low byte first: 0x2C 0x01 is 44 + 256, shown as {@300}.
            command(QStringLiteral("@%1").arg(u8(b, i + 2) + 256 * u8(b, i + 3)));
            i += 4;
        } else if (c == 0x1B && c1 == 'a' && i + 2 < n) {
            const int v = u8(b, i + 2);
            // Only the ASCII digits get names; a binary 1 shows as {align 0x01}.
            command(v == '0'           ? QStringLiteral("left")
                            : v == '1' ? QStringLiteral("center")
                            : v == '2'
                            ? QStringLiteral("right")
                            : QStringLiteral("align 0x%1").arg(v, 2, 16, QLatin1Char('0')));
            i += 3;
        } else if (c == 0x1B && c1 == 'E' && i + 2 < n) {
            const int v = u8(b, i + 2);
            command(v == 1           ? QStringLiteral("b")
                            : v == 0 ? QStringLiteral("/b")
                                     : QStringLiteral("bold %1").arg(v));
            i += 3;
        } else if (c == 0x1D && c1 == 'B' && i + 2 < n) {
            const int v = u8(b, i + 2);
            command(v == 1           ? QStringLiteral("rev")
                            : v == 0 ? QStringLiteral("/rev")
                                     : QStringLiteral("rev %1").arg(v));
            i += 3;
        } else if (c == 0x1D && c1 == '!' && i + 2 < n) {
            const int v = u8(b, i + 2);
            // The low four bits hold the height and the high four the width, each less one: 0x10
            // shows as {1x2}.
            command(QStringLiteral("%1x%2").arg((v & 0x0F) + 1).arg((v >> 4) + 1));
            i += 3;
        } else if (c == 0x1C && c1 == '.') {
            command(QStringLiteral("fs"));
            i += 2;
        } else if (c == 0x1B && c1 == 'd' && i + 2 < n) {
            // Text already on the line stays in front of the marker: "Tea" and a feed of 3 give
            // the one line "Tea{feed 3}".
            ownLine(QStringLiteral("feed %1").arg(u8(b, i + 2)));
            i += 3;
        } else if (c == 0x1D && c1 == 'V' && i + 2 < n) {
            ownLine(u8(b, i + 2) == 48 ? QStringLiteral("cut")
                                       : QStringLiteral("cut %1").arg(u8(b, i + 2)));
            i += 3;
        } else if (c == 0x1B && c1 == '@') {
            ownLine(QStringLiteral("reset"));
            i += 2;
        } else if (c == 0x1B && c1 == 'B' && i + 3 < n) {
            ownLine(QStringLiteral("beep %1 %2").arg(u8(b, i + 2)).arg(u8(b, i + 3)));
            i += 4;
        } else if (c == 0x1D && c1 == '(' && u8(b, i + 2) == 'k' && i + 4 < n) {
            // The length counts everything after its own two bytes. With 03 00 31 43 06 the body
            // is 49, 67, 6: function 67 with value 6, shown as {qr module 6}, and 8 bytes are
            // skipped. Stored text starts at the body's fourth byte.
            const int len = u8(b, i + 3) + 256 * u8(b, i + 4);
            const QByteArray body = b.mid(i + 5, len);
            const int fn = u8(body, 1);
            QString text;
            if (fn == 67)
                text = QStringLiteral("qr module %1").arg(u8(body, 2));
            else if (fn == 69)
                text = QStringLiteral("qr ec %1")
                               .arg(QChar(QLatin1Char("LMQH"[std::clamp(u8(body, 2) - 48, 0, 3)])));
            else if (fn == 80)
                text = QStringLiteral("qr store \"%1\"").arg(QString::fromUtf8(body.mid(3)));
            else if (fn == 81)
                text = QStringLiteral("qr print");
            else
                text = QStringLiteral("qr fn %1").arg(fn);
            ownLine(text);
            i += 5 + len;
        } else if (c == 0x1D && c1 == 'v' && u8(b, i + 2) == '0' && i + 7 < n) {
            // Width counts bytes of eight dots, height counts rows: 48 and 100 show as {raster
            // 384x100} and skip 8 + 4800 bytes. The product is taken as qsizetype because two
            // 16-bit factors can exceed an int.
            const int widthBytes = u8(b, i + 4) + 256 * u8(b, i + 5);
            const int height = u8(b, i + 6) + 256 * u8(b, i + 7);
            ownLine(QStringLiteral("raster %1x%2").arg(widthBytes * 8).arg(height));
            i += 8 + qsizetype(widthBytes) * height;
        } else if (c == '{') {
            cur += QStringLiteral("{{");
            open = true;
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            cur += QLatin1Char(char(c));
            open = true;
            ++i;
        } else {
            // Bytes of a multi-byte character land here one by one, each with its own marker.
            command(QStringLiteral("0x%1").arg(c, 2, 16, QLatin1Char('0')));
            ++i;
        }
    }
    if (open)
        lines.append(cur);
    return lines;
}

QString decodeEscPosText(const QByteArray &bytes)
{
    return decodeEscPos(bytes).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList printedLines(const QByteArray &bytes)
{
    // A position counts as a column break only when it is not zero and not at the start of the
    // line: "{left}Tea{@300}2.50" becomes "Tea | 2.50".
    static const QRegularExpression column(QStringLiteral("(?<!^)\\{@[1-9][0-9]*\\}"));
    static const QRegularExpression commands(
            QStringLiteral("\\{(?!\\{)(?!feed|cut|qr|raster)[^}]*\\}"));
    QStringList out;
    for (QString line : decodeEscPos(bytes)) {
        // Columns go first, since the next pattern would remove their position markers too. A line
        // left empty is still added, so indexes match those of decodeEscPos.
        line.replace(column, QStringLiteral(" | "));
        line.remove(commands);
        line.replace(QStringLiteral("{{"), QStringLiteral("{"));
        out.append(line);
    }
    return out;
}
