// Texts from outside (product names, notes, modifiers, staff names, table
// labels, settings) must never reach the printer as commands or line breaks:
// every document prints a hostile text exactly as it prints the same text with
// each control character replaced by a blank.
#include "EscPosDecoder.h"
#include "Fixtures.h"
#include "QtPrinters.h"

#include "printing/ReceiptBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace velmora::printing;

namespace {

struct Hostile
{
    std::string label;
    QString text;
};

// The character sits between two words, so dropping it ("AdSoyad") and blanking it ("Ad Soyad")
// give different paper, and only blanking passes.
QString withControl(char16_t c)
{
    return QStringLiteral("Ad") + QChar(c) + QStringLiteral("Soyad");
}

std::vector<Hostile> hostileTexts()
{
    std::vector<Hostile> all;
    // At least four upper-case digits, so 0x1B becomes "U+001B"; 16 bytes hold even eight digits
    // with the prefix and the ending zero.
    auto hex = [](unsigned c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", c);
        return std::string(buf);
    };
    // U+0000 is included: a QString carries its length, so the zero does not end the text early.
    for (char16_t c = 0; c < 0x20; ++c)
        all.push_back({hex(c), withControl(c)});
    all.push_back({"DEL", withControl(0x7F)});
    for (char16_t c = 0x80; c <= 0x9F; ++c)
        all.push_back({hex(c), withControl(c)});
    // These two lie outside both control ranges but are line breaks in Unicode, so they need cases
    // of their own.
    all.push_back({"line separator", withControl(0x2028)});
    all.push_back({"paragraph separator", withControl(0x2029)});

    const QChar esc(0x1B), gs(0x1D), nul(0);
    // Only part of the command is made of control characters. ESC, NUL and 0x19 turn into blanks,
    // while "p" and 0xFA (the letter ú) are printable and have to stay on the paper as ordinary
    // text.
    all.push_back({"drawer kick ESC p",
                   QStringLiteral("Çay") + esc + QStringLiteral("p") + nul + QChar(0x19)
                           + QChar(0xFA) + QStringLiteral("limon")});
    // Both spellings of the cut: the parameter 48 is the digit "0" and survives, the parameter NUL
    // is blanked. The paper must show "Qeyd V0 V son".
    all.push_back({"paper cut GS V",
                   QStringLiteral("Qeyd") + gs + QStringLiteral("V") + QChar(48) + gs
                           + QStringLiteral("V") + nul + QStringLiteral("son")});
    all.push_back({"printer reset ESC @", QStringLiteral("Ad") + esc + QStringLiteral("@Soyad")});
    // 0x77 is the letter "w" and 17 is a control character, so the expected text is "Ad !w t
    // Soyad".
    all.push_back({"size and code page",
                   QStringLiteral("Ad") + gs + QStringLiteral("!") + QChar(0x77) + esc
                           + QStringLiteral("t") + QChar(17) + QStringLiteral("Soyad")});
    // CR LF counts as two characters and leaves two blanks, not one; the tab leaves one blank and
    // is not expanded to a column.
    all.push_back({"CR LF and tab", QStringLiteral("Lülə kabab\r\nx9\t99.99 AZN\rson")});

    QString longName = QStringLiteral("Ad");
    const QString chunk = QStringLiteral("Lülə") + esc + QStringLiteral("p") + nul + QChar(0x19)
            + QStringLiteral(" kabab") + gs + QStringLiteral("V0") + esc
            + QStringLiteral("@\r\n\t");
    // A chunk has 22 characters, so 455 of them bring the name from 2 to 10012, and the last word
    // makes it 10017. However the builder wraps or shortens such a name, it must do the same with
    // the blanked one.
    while (longName.size() < 10'000)
        longName += chunk;
    longName += QStringLiteral("Soyad");
    all.push_back({"10000-character name", longName});
    return all;
}

// What the paper must show instead: each control character as a blank.
QString blanked(const QString &text)
{
    QString out = text;
    // Writing through the reference detaches the copy, so the caller's text stays as it was. One
    // character is replaced by exactly one blank, which keeps the length and with it every wrap
    // position.
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // These ranges must match the ones in hostileTexts(). A character covered there but not
        // here would stay in the expected text too, and the comparison would then prove nothing
        // about it.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

// JSON writes the characters below U+0020 as escapes, so they appear only once the builder has
// parsed the modifiers; cleaning the stored string beforehand would not catch them. One modifier
// has a price and one is free.
QString modifiers(const QString &name)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"name", name}, {"price", 1.5}},
                                                      QJsonObject{{"name", name}, {"price", 0}}})
                                     .toJson(QJsonDocument::Compact));
}

// The first line carries the text in name, notes and modifiers; the second has a name only, so a
// line without the optional parts is printed as well.
QList<TicketLine> ticketLines(const QString &t)
{
    TicketLine line;
    line.name = t;
    line.qty = 2;
    line.notes = t;
    line.modifiers = {t, QStringLiteral("Isti")};
    TicketLine plainLine;
    plainLine.name = QStringLiteral("Dovğa");
    return {line, plainLine};
}

// Every document with the text in every field that comes from outside the
// layout; the QR contents are data inside a length-counted command and stay fixed.
struct Document
{
    const char *name;
    // How many decoded lines must be exactly "{cut}". A higher count means that a text has brought
    // a cut of its own.
    int cuts;
    // The second argument is the only thing that may differ between two prints; the rest of the
    // document is constant.
    std::function<QByteArray(ReceiptBuilder &, const QString &)> make;
};

const std::vector<Document> &documents()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Document> all = {
            {"receipt", 1,
             [](ReceiptBuilder &b, const QString &t) {
                 ReceiptInput in = fixtures::dineIn();
                 in.restaurant.name = t;
                 in.restaurant.address = t;
                 in.restaurant.phone = t;
                 in.restaurant.vatNumber = t;
                 in.restaurant.footerMessage = t;
                 in.order.orderNumber = t;
                 in.order.salesChannelName = t;
                 // The platform tag has to come first, because it is recognised only at the very
                 // start of a note; the hostile text follows as the remaining note.
                 in.order.notes = QStringLiteral("[WOLT] ") + t;
                 in.tableLabel = t;
                 in.waiterName = t;
                 in.lines = {fixtures::line(t, 2, 24.0, modifiers(t), t),
                             fixtures::line(t, 1, 3.0)};
                 in.payments = {{t, 20.0}, {QStringLiteral("CASH"), 8.25}};
                 in.fiscal.fiscalId = t;
                 in.fiscal.taxpayerId = t;
                 in.fiscal.qrUrl =
                         QStringLiteral("https://monitoring.e-kassa.gov.az/#/index?doc=1");
                 ReceiptLayout layout;
                 layout.showFeedbackQr = true;
                 layout.feedbackQrUrl = QStringLiteral("https://velmora.az/r/{orderId}");
                 layout.feedbackQrLabel = t;
                 return b.build(in, layout);
             }},
            {"kitchen ticket", 1,
             [](ReceiptBuilder &b, const QString &t) {
                 // The text goes into the order number, which the ticket prefers to the id for its
                 // reference line.
                 PrintOrder order = fixtures::order(QStringLiteral("0123456789"), t,
                                                    QStringLiteral("DINE_IN"));
                 order.salesChannelName = t;
                 order.notes = QStringLiteral("[BOLT_FOOD] ") + t;
                 KotLayout layout;
                 layout.showUrgentTag = true;
                 // After the lines, the text is passed as the station name, and at the end as
                 // table label and waiter name.
                 return b.buildKot(
                         {fixtures::line(t, 2, 24.0, modifiers(t), t), fixtures::line(t, 1, 3.0)},
                         t, order, layout, t, t);
             }},
            {"waiter ticket", 1,
             [](ReceiptBuilder &b, const QString &t) {
                 // This ticket takes its source, note and type label ready made, so no tag is
                 // split off and each field receives the bare text.
                 KotTicket ticket;
                 ticket.lines = ticketLines(t);
                 ticket.stationName = t;
                 ticket.referenceText = t;
                 ticket.note = t;
                 ticket.orderTypeLabel = t;
                 ticket.tableLabel = t;
                 ticket.waiterName = t;
                 ticket.sourceNote = t;
                 ticket.deliverySource = t;
                 // With a total set the ticket also prints its sum line.
                 ticket.total = 11.4;
                 return b.buildKotRaw(ticket, KotLayout{});
             }},
            {"cancellation chit", 1,
             [](ReceiptBuilder &b, const QString &t) {
                 CancelChit chit;
                 chit.cancelledBy = t;
                 chit.lines = ticketLines(t);
                 chit.referenceText = t;
                 chit.reason = t;
                 chit.stationName = t;
                 chit.tableLabel = t;
                 chit.waiterName = t;
                 return b.buildCancelChitRaw(chit);
             }},
    };
    return all;
}

// Each print gets a new builder and the same fixed time, so neither earlier output nor the clock
// can make two prints differ.
QByteArray print(const Document &document, int paperWidth, const QString &text)
{
    ReceiptBuilder builder(paperSizeForWidth(paperWidth), false, true);
    builder.setClock(&fixtures::printTime);
    return document.make(builder, text);
}

// The commands on paper other than position, alignment, bold, reverse, size,
// the double-byte cancel, feeds, QR and raster images: an unknown byte shows as
// {0xNN}, and the reset, buzzer and cut each have their own marker.
QStringList foreignCommands(const QByteArray &bytes)
{
    static const QRegularExpression command(QStringLiteral("\\{(?!\\{)([^}]*)\\}"));
    // The pattern is anchored and must fit the whole command: "2x2" passes as a size, but "0x1B"
    // does not, since sizes start at 1. A cut passes here too, so the tests count the cuts
    // separately.
    static const QRegularExpression layoutCommand(
            QStringLiteral("^(@\\d+|left|center|right|b|/b|rev|/rev|[1-8]x[1-8]|fs|feed "
                           "\\d+|cut|qr .*|raster .*)$"));
    QStringList foreign;
    for (const QString &line : decodeEscPos(bytes)) {
        auto it = command.globalMatch(line);
        while (it.hasNext()) {
            const QString c = it.next().captured(1);
            if (!layoutCommand.match(c).hasMatch())
                foreign.append(c);
        }
    }
    return foreign;
}

// The first decoded line where two documents differ, for a short failure message.
std::string firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QStringList a = decodeEscPos(actual);
    const QStringList e = decodeEscPos(expected);
    // Runs to the end of the longer document; value() gives an empty string past the end of the
    // shorter one, so a missing line is reported as "".
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        if (a.value(i) != e.value(i))
            return "line " + std::to_string(i + 1) + ": printed \""
                    + a.value(i).left(200).toStdString() + "\", expected \""
                    + e.value(i).left(200).toStdString() + "\"";
    }
    // Reached when the decoded lines agree although the bytes do not, or when one document only
    // has extra empty lines.
    return "the bytes differ";
}

// The parameter is the paper width in millimetres.
class HostileText : public ::testing::TestWithParam<int>
{
};

TEST_P(HostileText, PrintsAsBlanksInEveryDocument)
{
    const int paperWidth = GetParam();
    for (const Hostile &hostile : hostileTexts()) {
        for (const Document &document : documents()) {
            SCOPED_TRACE(hostile.label + " in the " + document.name);
            const QByteArray printed = print(document, paperWidth, hostile.text);
            // Same bytes as the blanked text: same lines, same commands.
            const QByteArray expected = print(document, paperWidth, blanked(hostile.text));
            // Comparing inside ASSERT_TRUE keeps gtest from dumping both byte arrays, and the
            // first mismatch ends the test instead of repeating for the remaining texts.
            ASSERT_TRUE(printed == expected) << firstDifference(printed, expected);
            // Equal bytes are not enough: a stray command present in both prints would go
            // unnoticed without this check.
            EXPECT_EQ(foreignCommands(printed), QStringList());
            EXPECT_EQ(decodeEscPos(printed).count(QStringLiteral("{cut}")), document.cuts);
        }
    }
}

// A field that holds nothing but control characters (where the layout may
// decide the field is blank) still brings no command onto the paper.
TEST_P(HostileText, FieldsOfOnlyControlCharactersBringNoCommand)
{
    const int paperWidth = GetParam();
    const QChar esc(0x1B), gs(0x1D);
    // The first three keep the printable letters of their commands, the last three are line breaks
    // alone; U+0085 is the Unicode "next line" character.
    const QString bare[] = {
            QString(esc) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA),
            QString(gs) + QStringLiteral("V") + QChar(48),
            QString(esc) + QStringLiteral("@"),
            QStringLiteral("\r\n"),
            QStringLiteral("\n\n\n"),
            QString(QChar(0x85)),
    };
    for (const QString &text : bare) {
        for (const Document &document : documents()) {
            SCOPED_TRACE(document.name);
            // No comparison with the blanked text here, only the two checks on commands and cuts.
            const QByteArray printed = print(document, paperWidth, text);
            EXPECT_EQ(foreignCommands(printed), QStringList());
            EXPECT_EQ(decodeEscPos(printed).count(QStringLiteral("{cut}")), document.cuts);
        }
    }
}

// The suffix becomes part of the test name, as in
// "Paper/HostileText.PrintsAsBlanksInEveryDocument/58mm".
INSTANTIATE_TEST_SUITE_P(Paper, HostileText, ::testing::Values(58, 80),
                         [](const auto &info) { return std::to_string(info.param) + "mm"; });

} // namespace
