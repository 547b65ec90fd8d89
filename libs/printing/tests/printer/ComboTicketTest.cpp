/*
 * Checks that a combo line's components reach both the raster kitchen ticket and the print
 * bridge's JSON ticket, in the same order. Both start from one fixture: the raster path first
 * turns the order lines into ticket lines with toKotLine, while the bridge path hands them over as
 * they are. The assertions compare positions, so a text in the wrong place fails just as an absent
 * one does.
 */
#include "Fixtures.h"

#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ReceiptTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::printing;

// A combo line's components on the raster kitchen ticket and the print
// bridge's, under the line and before its modifiers (the text ticket is a
// golden file: kot_combo_parts).
namespace {

TEST(ComboTicketTest, ComponentsStandUnderTheirLineOnRasterAndBridgeTickets)
{
    const ReceiptInput in = fixtures::comboParts();
    RasterReceiptBuilder raster(80);
    raster.setClock([] { return fixtures::printTime(); });
    KotTicket ticket;
    ticket.stationName = QStringLiteral("Mətbəx");
    for (const PrintOrderLine &line : in.lines)
        ticket.lines << ReceiptBuilder::toKotLine(line);
    QStringList shown;
    for (const RasterLine &line : raster.buildKotLines(ticket, false))
        shown << line.text;
    const qsizetype set = shown.indexOf(QStringLiteral("Gündüz seti x2"));
    ASSERT_GE(set, 0) << shown.join('\n').toStdString();
    // Component quantities are already for the whole line: the line of 2 carries 2 kebabs and 6
    // teas, so multiplying again would give x4 and x12.
    EXPECT_EQ(shown.mid(set, 6),
              QStringList({QStringLiteral("Gündüz seti x2"), QStringLiteral("  - Toyuq kababı x2"),
                           QStringLiteral("  - Çay x6"), QStringLiteral("  + Sarımsaq sousu"),
                           QStringLiteral("  ! Tez"), QString()}));
    // The plain line has none.
    EXPECT_EQ(shown.mid(set + 6, 2), QStringList({QStringLiteral("Çay x1"), QString()}));

    const QByteArray bridge =
            QJsonDocument(ReceiptTemplate::buildKot(in.lines, QStringLiteral("Mətbəx"), in.order,
                                                    false, in.tableLabel, std::nullopt))
                    .toJson(QJsonDocument::Compact);
    // indexOf gives -1 for an absent text, so the rising chain below proves presence too: once
    // line is 0 or more, a missing kebab (-1) fails line < kebab.
    const qsizetype line = bridge.indexOf("2 x Gündüz seti");
    const qsizetype kebab = bridge.indexOf("  - 2 x Toyuq kababı");
    const qsizetype tea = bridge.indexOf("  - 6 x Çay");
    const qsizetype sauce = bridge.indexOf("  + Sarımsaq sousu");
    EXPECT_GE(line, 0) << bridge.toStdString();
    EXPECT_LT(line, kebab);
    EXPECT_LT(kebab, tea);
    EXPECT_LT(tea, sauce);
}

} // namespace
