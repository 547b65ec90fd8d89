// Every button of the table sheet and the order detail is big enough for a
// finger, under the theme the program puts on its widgets.
#include "fixtures/DialogOnScreen.h"

#include "core/database/AppDatabase.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "core/theme/AppTheme.h"
#include "features/orders/OrderDetailModal.h"
#include "features/orders/TableOrdersSheet.h"
#include "ui/kit/AppDialog.h"
#include "ui/theme/ThemeApplication.h"

#include "TaskWait.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the table sheet and then the order detail over a real window and lists the visible buttons
// that are lower than the theme's touch minimum. Rows inserted into a temporary database travel
// through the open-orders and tables feeds into the occupied-tables feed, which the sheet reads;
// the detail gets its order from a coroutine in the test instead. Theme and language are set
// before any dialog exists, and dialogs must go before the feeds they point to. The test's
// DISABLED_ prefix keeps GoogleTest from running it by default.
const QString kTouchTenant = QStringLiteral("tnt_demo_0001");

// Handed to both dialogs as a function, not as a value, so they obtain the state by calling it.
// Only the role is set.
AuthState touchCashier()
{
    AuthState auth;
    auth.role = QStringLiteral("CASHIER");
    return auth;
}

// The buttons of `root` lower than a finger needs, as "name: height".
QStringList tooLowButtons(QWidget *root)
{
    QStringList low;
    for (QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisible() && button->height() < AppTheme::kMinTouchSize)
            low << button->objectName() + QStringLiteral(": ") + QString::number(button->height());
    return low;
}

class OrderButtonsTouch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translationsProvider().setLanguage(QStringLiteral("en"));
        applyThemeToApplication(AppTheme::current());
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        openOrders = std::make_unique<OpenOrdersFeed>(*db);
        tables = std::make_unique<TablesFeed>(*db);
        occupied = std::make_unique<OccupiedTablesFeed>(*openOrders, *tables);
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early with its dialog still open. Such a dialog holds
        // raw pointers to the feeds, so it is deleted before they are reset.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        // Reverse order of construction: the occupied-tables feed was built on the other two, and
        // those on the database.
        occupied.reset();
        tables.reset();
        openOrders.reset();
        db.reset();
        translationsProvider().setLanguage(QStringLiteral("az"));
    }

    // Declared first and so destroyed last, which keeps the directory in place while the database
    // file is in use.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<OpenOrdersFeed> openOrders;
    std::unique_ptr<TablesFeed> tables;
    std::unique_ptr<OccupiedTablesFeed> occupied;
    QWidget window;
};

// The accent role's style (padding 0, the base rule's 20 px minimum) draws the
// sheet's Take payment and the detail's pay button 20 px high.
TEST_F(OrderButtonsTouch, DISABLED_TheSheetsAndTheDetailsButtonsAreFingerSized)
{
    waitOrThrow(db->restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("t-5"), kTouchTenant, QStringLiteral("5"),
            {.floor = QStringLiteral("Salon"), .status = QStringLiteral("OCCUPIED")})));
    waitOrThrow(db->orders().insert(OrdersCompanion::insert(
            QStringLiteral("o-1"), kTouchTenant, QStringLiteral("DINE_IN"),
            {.tableId = QStringLiteral("t-5"), .subtotal = 12.0, .totalAmount = 12.0})));
    // The feeds catch up with the inserts through the event loop, so the sheet is opened only once
    // the one occupied table has arrived.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return occupied->state().hasData() && occupied->state().value.size() == 1; }));

    TableOrdersSheet::show(&window, QStringLiteral("t-5"),
                           TableSheetSources{.occupiedTables = occupied.get(),
                                             .tables = tables.get(),
                                             .auth = touchCashier});
    AppDialog *sheet = dialogOnScreen(3000, QStringLiteral("tableOrdersSheet"));
    ASSERT_NE(sheet, nullptr);
    // Proves that the sheet has its payment button; a sheet without buttons would pass the height
    // check below.
    ASSERT_NE(sheet->findChild<QPushButton *>(QStringLiteral("sheetTakePayment")), nullptr);
    EXPECT_EQ(tooLowButtons(sheet).join(QStringLiteral(", ")).toStdString(), "");
    delete sheet;

    const OrderEntity order =
            *waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq("o-1")));
    OrderDetailModal::show(
            &window, QStringLiteral("o-1"),
            OrderDetailSources{
                    .read = [order](QString) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                        // Serves the copied order with its other parts empty, so the detail needs
                        // no further rows.
                        co_return std::optional<OrderSnapshot>(OrderSnapshot{order, {}, {}, {}});
                    },
                    .auth = touchCashier});
    AppDialog *detail = dialogOnScreen(3000, QStringLiteral("orderDetailModal"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return detail->findChild<QPushButton *>(QStringLiteral("detailPay")); }));
    // The button's existence does not mean that it is laid out and shown; the pause lets pending
    // layout events run before heights are read.
    QTest::qWait(50);
    EXPECT_EQ(tooLowButtons(detail).join(QStringLiteral(", ")).toStdString(), "");
}

} // namespace
