// Cancellation chits: which stations get one, which are noted as having no
// printer, and how the chit names an order that may not be stored here.
#include "fixtures/ReceiptsFixture.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintText.h"

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

using CancelChits = ReceiptsFixture;

// A text as it reaches the paper.
QByteArray ascii(const char *text)
{
    // The expected text goes through the same conversion as the printed one, so the checks hold
    // however letters such as Ə are replaced.
    return PrintText::ascii(QString::fromUtf8(text)).toLatin1();
}

// Two kinds of product: "cat_hot" goes to two stations, the grill and the main kitchen, while
// "cat_plain" stays at the counter and needs no chit. The bar is a known station without a
// category, so nothing is expected for it.
PrintRoutingConfig grillRouting()
{
    PrintRoutingConfig routing;
    routing.stations = {{QStringLiteral("grill"), QStringLiteral("Qril")},
                        {QStringLiteral("bar"), QStringLiteral("Bar")}};
    routing.categoryStation = {{QStringLiteral("cat_hot"), QStringLiteral("grill|MAIN")},
                               {QStringLiteral("cat_plain"), PrintRoutingConfig::kCashierOnly}};
    return routing;
}

class CancelChitsTable : public CancelChits
{
protected:
    void SetUp() override
    {
        // The products are stored because the chit is routed by the product's category, and the
        // callers below pass only the product's id.
        CancelChits::SetUp();
        waitOrThrow(db->transaction([this](Session &s) {
            db->products().insert(s,
                                  ProductsCompanion::insert(
                                          QStringLiteral("kebab"), kTenant, QStringLiteral("Kabab"),
                                          9.0, {.categoryId = QStringLiteral("cat_hot")}));
            db->products().insert(s,
                                  ProductsCompanion::insert(
                                          QStringLiteral("cola"), kTenant, QStringLiteral("Kola"),
                                          2.0, {.categoryId = QStringLiteral("cat_plain")}));
        }));
    }

    // Cancels two portions with a fixed name, reason and routing, so the tests vary only the
    // printers, the order and the product. The result says that a chit got out, not that every
    // station was reached: it is also true when one of two stations fails.
    bool cancel(const HardwareConfig &hardware, const QString &orderId, const QString &productId,
                std::optional<QString> orderNumberOverride = std::nullopt)
    {
        return waitOrThrow(orders->printCancelChitFor(
                QStringLiteral("Leyla"), hardware, orderId, productId, QStringLiteral("Kabab"), 2,
                QStringLiteral("Müştəri imtina etdi"), grillRouting(), orderNumberOverride));
    }
};

TEST_F(CancelChitsTable, EachStationWithAPrinterGetsOneChitAndTheOthersAreNoted)
{
    FakeRawPrinter grill;
    HardwareConfig onlyGrill; // neither a kitchen nor a main printer
    onlyGrill.printerMode = PrinterMode::usb;
    // The grill has its own printer and the main kitchen has none, so one cancellation gives both
    // outcomes: a chit for the first and a note about the second.
    onlyGrill.stationPrinters = {{QStringLiteral("grill"), networkTarget(grill)}};

    EXPECT_TRUE(cancel(onlyGrill, QStringLiteral("ord-1"), QStringLiteral("kebab")));
    ASSERT_TRUE(printed(grill));
    const QByteArray chit = grill.connections().first();
    EXPECT_TRUE(chit.contains(ascii("== QRIL =="))) << chit.toStdString();
    EXPECT_TRUE(chit.contains(ascii("2 x Kabab"))) << chit.toStdString();
    EXPECT_TRUE(chit.contains("Leyla")) << chit.toStdString();

    const QList<DiagEntry> noted = problems();
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted.first().category, QStringLiteral("printer"));
    EXPECT_EQ(noted.first().message,
              QStringLiteral("Ləğv çeki: \"Mətbəx\" stansiyası üçün printer TƏYİN OLUNMAYIB — "
                             "\"Kabab\" ləğvi ora çatmadı."));

    // A printer that fails is noted too; the other station still gets its chit.
    FakeRawPrinter kitchen;
    FakeRawPrinter refusing(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    // The wait function returns at once, so a refused connection costs the test no real waiting
    // time.
    usePrintNetwork({std::chrono::milliseconds(1000),
                     [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }});
    HardwareConfig grillDown = onlyGrill;
    grillDown.stationPrinters = {{QStringLiteral("grill"), networkTarget(refusing)}};
    grillDown.kitchenPrinterTarget = networkTarget(kitchen);
    EXPECT_TRUE(cancel(grillDown, QStringLiteral("ord-1"), QStringLiteral("kebab")));
    // The default network is put back before the assertion below, because a failed assertion ends
    // the test at that point and would leave the override in place for the tests after it.
    usePrintNetwork({});
    ASSERT_TRUE(printed(kitchen));
    EXPECT_TRUE(kitchen.connections().first().contains(ascii("== MƏTBƏX ==")));
    const QList<DiagEntry> failed = problems();
    // The notes add up over the test, one from the first cancellation and one from this one. The
    // newest comes first, so first() is the refused printer.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.first().message,
              QStringLiteral("Ləğv çeki \"%1\" printerinə çap OLUNMADI — "
                             "\"Kabab\" (Qril).")
                      .arg(networkTarget(refusing)));
}

TEST_F(CancelChitsTable, NothingPrintsForTheCounterOrForALineTheKitchenNeverGot)
{
    FakeRawPrinter kitchen;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.kitchenPrinterTarget = networkTarget(kitchen);
    const OrderEntity sale = storedSale(OrderStatus::preparing);
    OrderItemEntity line = lines(sale.id()).first();
    // Moves the line's product into the category of the two kitchen stations. The last three cases
    // would otherwise not be routed there, and only their status or switch should decide the
    // result.
    waitOrThrow(db->products().update(ProductsCompanion{.categoryId = QStringLiteral("cat_hot")},
                                      db->products().col("id").eq(line.productId())));

    struct Case
    {
        const char *name;
        QString productId;
        QString lineStatus;
        bool autoPrintKot;
        bool printed;
    };
    const QList<Case> cases = {
            {"counter category", QStringLiteral("cola"), QStringLiteral("SENT"), true, false},
            {"line not sent yet", line.productId(), QStringLiteral("NEW"), true, false},
            {"kitchen tickets off", line.productId(), QStringLiteral("SENT"), false, false},
            {"sent line", line.productId(), QStringLiteral("SENT"), true, true},
    };
    // All cases share one printer, so the expected number is a running total: 0 after each of the
    // first three cases and 2 after the last.
    int chits = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only a copy of the line is changed, and it is passed in directly, as for a line that has
        // already been deleted. The stored line keeps its product and status.
        OrderItemEntity::Data data = line.data();
        data.productId = c.productId;
        data.status = c.lineStatus;
        const OrderItemEntity deleted(data);
        const RestaurantSettings s = settings.copyWith({.autoPrintKot = c.autoPrintKot});
        EXPECT_EQ(waitOrThrow(orders->printItemCancelChit(QStringLiteral("Leyla"), config, deleted,
                                                          sale.id(), std::nullopt, grillRouting(),
                                                          s)),
                  c.printed);
        chits += c.printed ? 2 : 0; // grill and main kitchen share the kitchen printer
        EXPECT_TRUE(printed(kitchen, chits));
    }
    // A chit that is not due is no problem to report. Nor is a station without its own printer
    // when the kitchen printer can take its chit.
    EXPECT_TRUE(problems().isEmpty());
}

TEST_F(CancelChitsTable, TheChitNamesTheOrderByWhatIsKnownOfIt)
{
    const OrderEntity sale = storedSale(OrderStatus::preparing);
    // The order gets a number and a server id, so that it can be found by either id and named by
    // the same number.
    waitOrThrow(db->orders().update(OrdersCompanion{.serverId = QStringLiteral("srv-77"),
                                                    .orderNumber = QStringLiteral("1042")},
                                    db->orders().col("id").eq(sale.id())));
    struct Case
    {
        const char *name;
        QString orderId;
        std::optional<QString> orderNumberOverride;
        QByteArray reference;
        bool table; // the stored order's table label prints
    };
    // The stored number comes first: the first case also passes "9", yet 1042 is printed. The
    // number passed in is used only for an unknown order, and the id is the last resort. An id of
    // 12 characters is cut to its first six, "abcdef", while one of 11 stays whole.
    const QList<Case> cases = {
            {"stored order by its own id", sale.id(), QStringLiteral("9"), "KOT #1042", true},
            {"stored order by its server id", QStringLiteral("srv-77"), std::nullopt, "KOT #1042",
             true},
            {"unknown order with the event's number", QStringLiteral("abcdefghijkl"),
             QStringLiteral("55"), "KOT #55", false},
            {"unknown order with a long id", QStringLiteral("abcdefghijkl"), std::nullopt,
             "KOT #abcdef", false},
            {"unknown order with a short id", QStringLiteral("abcdefghijk"), std::nullopt,
             "KOT #abcdefghijk", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new printer for each case, so its first connection is sure to hold this case's chit.
        FakeRawPrinter kitchen;
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.kitchenPrinterTarget = networkTarget(kitchen);
        EXPECT_TRUE(cancel(config, c.orderId, QStringLiteral("kebab"), c.orderNumberOverride));
        ASSERT_TRUE(printed(kitchen, 2)) << "grill and main kitchen share the kitchen printer";
        const QByteArray chit = kitchen.connections().first();
        EXPECT_TRUE(chit.contains(c.reference)) << chit.toStdString();
        // The seventh letter tells a whole id from a cut one. The check above cannot do so,
        // because "KOT #abcdef" is also found within the uncut id.
        EXPECT_EQ(chit.contains("KOT #abcdefg"), c.orderId.size() == 11 && !c.orderNumberOverride)
                << "an id of 11 characters prints whole, a longer one cut";
        // The table and the waiter can come only from the stored order. For an unknown order the
        // chit still prints, without them.
        EXPECT_EQ(chit.contains("MASA: 1"), c.table) << chit.toStdString();
        EXPECT_EQ(chit.contains("Waiter"), c.table) << chit.toStdString();
    }
}

} // namespace
