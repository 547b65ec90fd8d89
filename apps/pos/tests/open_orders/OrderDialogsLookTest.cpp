// The table sheet, the order detail and the table picker under the theme the
// program puts on its widgets: every button big enough for a finger, every
// text readable on what lies under it.
#include "fixtures/DialogOnScreen.h"

#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/TableOrdersDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Checks the order dialogs as they are drawn, under the application theme: button heights,
// contrast of the picker's labels, and whether the sheet survives a change in its data. Sheet
// tests insert rows and wait for the occupied-tables feed before opening the dialog, while the
// picker is given its tables directly. Contrast is measured on a grabbed image, by taking the most
// common colour as the background and comparing the label's pixels with it. The fixture applies
// theme and language before any dialog is built and removes leftover dialogs before the feeds they
// read.
const QString kTouchTenant = QStringLiteral("tnt_demo_0001");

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

// The colour covering most of the image (what lies under a text).
QRgb mostCommonColour(const QImage &image)
{
    // Forcing the alpha byte to full makes pixels that differ only in alpha count as one colour.
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    // Starting below zero lets the first colour win at once. With a tie the strict comparison
    // keeps the earlier key, the lower number, as QMap iterates in key order. An image without
    // pixels returns 0.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// The strongest contrast a pixel of `area` reaches against `background`: the
// cores of the glyphs carry the text's full colour.
double strongestContrast(const QImage &image, const QRect &area, QRgb background)
{
    // 1.0 is the ratio of a colour against itself, the lowest possible, and is also the result
    // when the area lies wholly outside the image.
    double best = 1.0;
    // The area is in image pixels and is cut to the image, so no pixel outside it is read. QRect's
    // bottom and right are inclusive, which is why the loops use <=; an empty rectangle runs
    // neither.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best,
                            AppTheme::contrast(QColor::fromRgb(image.pixel(x, y)),
                                               QColor::fromRgb(background)));
    return best;
}

class OrderDialogsLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translationsProvider().setLanguage(QStringLiteral("en"));
        // Applied before the dialogs are created, since the heights and colours under test come
        // from this theme.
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
        // The sheet holds raw feed pointers, and a test that stops at an ASSERT does not reach its
        // own delete. Leftover dialogs therefore go first.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        occupied.reset();
        tables.reset();
        openOrders.reset();
        db.reset();
        // The provider outlives the fixture, so the language is set back for the tests that
        // follow.
        translationsProvider().setLanguage(QStringLiteral("az"));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<OpenOrdersFeed> openOrders;
    std::unique_ptr<TablesFeed> tables;
    std::unique_ptr<OccupiedTablesFeed> occupied;
    QWidget window;
};

// The accent role's style once drew the sheet's Take payment and the detail's
// pay button 20 px high.
TEST_F(OrderDialogsLook, TheSheetsAndTheDetailsButtonsAreFingerSized)
{
    waitOrThrow(db->restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("t-5"), kTouchTenant, QStringLiteral("5"),
            {.floor = QStringLiteral("Salon"), .status = QStringLiteral("OCCUPIED")})));
    // The tableId is what joins this order to t-5 and makes the table show up in the occupied
    // feed.
    waitOrThrow(db->orders().insert(OrdersCompanion::insert(
            QStringLiteral("o-1"), kTouchTenant, QStringLiteral("DINE_IN"),
            {.tableId = QStringLiteral("t-5"), .subtotal = 12.0, .totalAmount = 12.0})));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return occupied->state().hasData() && occupied->state().value.size() == 1; }));

    TableOrdersDialog::show(&window, QStringLiteral("t-5"),
                            TableSheetSources{.occupiedTables = occupied.get(),
                                              .tables = tables.get(),
                                              .auth = touchCashier});
    AppDialog *sheet = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(sheet, nullptr);
    // Without this check a sheet that drew no buttons would also give an empty list and pass.
    ASSERT_NE(sheet->findChild<QPushButton *>(QStringLiteral("sheetTakePayment")), nullptr);
    EXPECT_EQ(tooLowButtons(sheet).join(QStringLiteral(", ")).toStdString(), "");
    // The sheet is closed before the detail opens, so the second measurement has only one dialog
    // on screen.
    delete sheet;

    // The dereference relies on the insert of o-1 above; the order is then copied into the reader,
    // which answers without going back to the database.
    const OrderEntity order =
            *waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq("o-1")));
    OrderDetailDialog::show(
            &window, QStringLiteral("o-1"),
            OrderDetailSources{
                    .read = [order](QString) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                        co_return std::optional<OrderSnapshot>(OrderSnapshot{order, {}, {}, {}});
                    },
                    .auth = touchCashier});
    AppDialog *detail = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
    ASSERT_NE(detail, nullptr);
    // The detail fills itself from an asynchronous read, so the pay button can appear later than
    // the dialog.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return detail->findChild<QPushButton *>(QStringLiteral("detailPay")); }));
    // Gives the new button time to be shown and laid out; before that it could be skipped as
    // hidden or measured at a provisional height.
    QTest::qWait(50);
    EXPECT_EQ(tooLowButtons(detail).join(QStringLiteral(", ")).toStdString(), "");
}

// The picker's floor names were once drawn in the muted text colour on the
// filled button, about 1.4:1 against it.
TEST_F(OrderDialogsLook, ThePickersTableNumbersAndFloorsAreReadable)
{
    const QList<RestaurantTableEntity> tables = {
            RestaurantTableEntity(RestaurantTableEntity::Data{.id = QStringLiteral("t-3"),
                                                              .tenantId = kTouchTenant,
                                                              .number = QStringLiteral("3"),
                                                              .floor = QStringLiteral("Bar")}),
            RestaurantTableEntity(RestaurantTableEntity::Data{.id = QStringLiteral("t-4"),
                                                              .tenantId = kTouchTenant,
                                                              .number = QStringLiteral("4"),
                                                              .floor = QStringLiteral("Terrace")})};
    // The choice does not matter here, so the callback ignores it; no button is clicked.
    showTablePickerDialog(&window, tables, QStringLiteral("Pick"), QStringLiteral("Cancel"),
                          [](std::optional<RestaurantTableEntity>) {});
    AppDialog *picker = dialogOnScreen(3000, QStringLiteral("tablePickerDialog"));
    ASSERT_NE(picker, nullptr);
    QTest::qWait(50);
    for (const RestaurantTableEntity &table : tables) {
        SCOPED_TRACE(table.id().toStdString());
        auto *button = picker->findChild<QPushButton *>(QStringLiteral("pickTable-") + table.id());
        ASSERT_NE(button, nullptr);
        // Grabbing the button draws its child labels too, so text and fill come from the same
        // image.
        const QImage image = button->grab().toImage();
        // Works because the plain fill covers more pixels than any single colour of the glyphs.
        const QRgb fill = mostCommonColour(image);
        const QList<QLabel *> labels = button->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 2) << "the number and the floor";
        // The image is in device pixels and the widget in logical ones. A button 120 wide grabbed
        // as 240 gives 2.0, and a label at (10, 8) is then looked up at (20, 16).
        const double ratio = image.width() / double(button->width());
        for (QLabel *label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            // The label's geometry is relative to its parent, so this mapping holds for labels
            // placed directly in the button.
            const QRect area(label->geometry().topLeft() * ratio, label->geometry().size() * ratio);
            // 20 px bold is large text (3:1); the 11 px floor needs 4.5:1.
            const double needed = QFontInfo(label->font()).pixelSize() >= 19 ? 3.0 : 4.5;
            // The limit follows the size of the font really in use, which QFontInfo reports, not
            // the one asked for. A floor name at 1.4:1 fails its 4.5, and even a table number at
            // that ratio would fail 3.0.
            EXPECT_GE(strongestContrast(image, area, fill), needed);
        }
    }
}

} // namespace

namespace {

// The sheet draws itself anew whenever the open orders change (a pull every
// few seconds on a live terminal): what it shows must stay on screen.
TEST_F(OrderDialogsLook, TheSheetStaysOnScreenWhenTheOpenOrdersChange)
{
    waitOrThrow(db->restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("t-5"), kTouchTenant, QStringLiteral("5"),
            {.floor = QStringLiteral("Salon"), .status = QStringLiteral("OCCUPIED")})));
    waitOrThrow(db->orders().insert(OrdersCompanion::insert(
            QStringLiteral("o-1"), kTouchTenant, QStringLiteral("DINE_IN"),
            {.tableId = QStringLiteral("t-5"), .subtotal = 12.0, .totalAmount = 12.0})));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return occupied->state().hasData() && occupied->state().value.size() == 1; }));
    TableOrdersDialog::show(&window, QStringLiteral("t-5"),
                            TableSheetSources{.occupiedTables = occupied.get(),
                                              .tables = tables.get(),
                                              .auth = touchCashier});
    AppDialog *sheet = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(sheet, nullptr);
    // Searches afresh on every call, because a redraw may replace the labels and leave an earlier
    // pointer dangling. One shown title is enough. isVisible alone is too weak: a label clipped
    // away entirely still counts as visible, but its visible region is empty.
    const auto titleShown = [&] {
        const QList<QLabel *> titles = sheet->findChildren<QLabel *>(QStringLiteral("sheetTitle"));
        for (QLabel *title : titles) {
            if (title->isVisible() && !title->visibleRegion().isEmpty())
                return true;
        }
        return false;
    };
    // Sets the starting point: the title has to be seen before the change, or its presence
    // afterwards would say nothing about the redraw.
    ASSERT_TRUE(QTest::qWaitFor(titleShown, 3000));

    // The second order belongs to the same table, so the feed keeps one entry and that entry grows
    // to two orders.
    waitOrThrow(db->orders().insert(OrdersCompanion::insert(
            QStringLiteral("o-2"), kTouchTenant, QStringLiteral("DINE_IN"),
            {.tableId = QStringLiteral("t-5"), .subtotal = 3.0, .totalAmount = 3.0})));
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return occupied->state().value.value(0).orders.size() == 2; }));
    // The feed having two orders does not mean that the sheet has redrawn yet. The wait lets the
    // redraw finish, so the checks below look at the new content.
    QTest::qWait(300);
    EXPECT_TRUE(titleShown());
    // findChild looks only at descendants, so this is a widget inside the sheet and not the sheet
    // itself, although the name is the one used to find the dialog.
    const QWidget *content = sheet->findChild<QWidget *>(QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
    // Catches content that is still visible but has collapsed to a strip.
    EXPECT_GT(content->height(), 100);
    const QImage shot = sheet->window()->grab().toImage();
    // The picture is of the whole window, so the centre is mapped to window coordinates first. It
    // is then scaled to device pixels: (600, 300) at a ratio of 2 is read at (1200, 600).
    const QPoint centre = content->mapTo(sheet->window(), content->rect().center());
    EXPECT_NE(shot.pixelColor(centre * shot.devicePixelRatio()), QColor(Qt::black));
    delete sheet;
}

} // namespace
