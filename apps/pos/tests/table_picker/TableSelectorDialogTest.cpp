/*
 * Checks how the table picker turns stored tables and open orders into the floors, tiles and
 * answer that staff see. The status and sorting rules are tested first on rows built by hand. The
 * other tests open the real dialog over a temporary database, whose rows reach it through the
 * selling data's feeds, and read its tabs and tiles by object name and property. open() has to
 * come before the helpers that look into the picker. A tap or a close comes back through one
 * callback, which fills `answered` and `answer`.
 */
#include "features/tables/TableSelectorDialog.h"
#include "fixtures/OwnerServices.h"

#include "core/app/TerminalServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OccupiedTable.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"
#include "uikit/WidgetStyle.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/err.h"
#include "platform/i18n/keys/table.h"

#include "TaskWait.h"
#include "TempHome.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "fixtures/DialogOnScreen.h"
#include "fixtures/PosTestSupport.h"
#include "fixtures/TestSellingData.h"

#include <gtest/gtest.h>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

const QString kTenant = QStringLiteral("tnt_demo_0001");

// The number is "1" for every row built here, so the checks that use these rows depend on id,
// floor and status alone.
RestaurantTableEntity tableRow(const char *id, const char *floor, const char *status)
{
    return RestaurantTableEntity(RestaurantTableEntity::Data{.id = QString::fromUtf8(id),
                                                             .tenantId = kTenant,
                                                             .number = QStringLiteral("1"),
                                                             .floor = QString::fromUtf8(floor),
                                                             .status = QString::fromUtf8(status)});
}

TEST(TablePickingTest, LocalOpenOrdersDecideTheStatusAStoredOccupiedAloneDoesNot)
{
    // Stored as RESERVED on purpose: the open order alone has to make it count as occupied.
    const RestaurantTableEntity reserved = tableRow("t-res", "Salon", "RESERVED");
    const OrderEntity order(OrderEntity::Data{.id = QStringLiteral("o1"),
                                              .tenantId = kTenant,
                                              .orderType = QStringLiteral("DINE_IN"),
                                              .status = QStringLiteral("OPEN"),
                                              .tableId = QStringLiteral("t-res")});
    const QSet<QString> occupied =
            TablePicking::occupiedTableIds(OccupiedTablesState::loaded({{reserved, {order}}}));
    EXPECT_EQ(occupied, QSet<QString>{QStringLiteral("t-res")});
    // A state that has not loaded yet gives an empty set, so before the orders arrive no table is
    // reported as occupied.
    EXPECT_TRUE(TablePicking::occupiedTableIds(OccupiedTablesState{}).isEmpty());

    struct Case
    {
        const char *id;
        const char *stored;
        QString effective;
    };
    // With `occupied` = {t-res}, the set wins in both directions: t-res goes from RESERVED to
    // OCCUPIED because it has an order, and t-x goes from OCCUPIED to FREE because it has none.
    // CLEANING and FREE without an order pass through as stored.
    for (const Case &c : {Case{"t-res", "RESERVED", "OCCUPIED"}, Case{"t-x", "OCCUPIED", "FREE"},
                          Case{"t-c", "CLEANING", "CLEANING"}, Case{"t-f", "FREE", "FREE"}}) {
        EXPECT_EQ(TablePicking::effectiveStatus(tableRow(c.id, "Salon", c.stored), occupied),
                  c.effective)
                << c.id;
    }
    // A reserved table is not free, although nobody has an order there; it has to be looked for
    // under "all".
    EXPECT_FALSE(TablePicking::passes(QStringLiteral("RESERVED"), TablePicking::Filter::free));
    EXPECT_TRUE(TablePicking::passes(QStringLiteral("RESERVED"), TablePicking::Filter::all));

    const QList<RestaurantTableEntity> tables{
            tableRow("a", "Hall 10", "FREE"), tableRow("b", "Bar", "FREE"),
            tableRow("c", "Hall 2", "FREE"), tableRow("d", "2", "FREE"),
            tableRow("e", "Hall 2", "FREE")};
    // "Hall 2" is on two tables but listed once. Digits compare as numbers, so "Hall 2" precedes
    // "Hall 10", where plain text order would put "Hall 10" first. The tables were given in
    // another order, so the sorting is really exercised.
    EXPECT_EQ(TablePicking::floorsOf(tables), (QStringList{"2", "Bar", "Hall 2", "Hall 10"}));
}

// A fresh home with two floors: the picker over a window.
class TableSelectorDialogTest : public TempHomeTest
{
protected:
    // Over this test's store; the open picker keeps it.
    std::shared_ptr<SellingScreenData> selling;

    void SetUp() override
    {
        // The base class goes first because it prepares the temporary home in which the services
        // then open their database.
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        options.secureStore = std::make_unique<InMemorySecureStore>();
        m_services = std::make_unique<TerminalServices>(std::move(options));
        selling = makeTestSellingData();
        AppDatabase &db = TerminalServices::current().database();
        const QList<std::tuple<QString, QString, QString, QString>> tables{
                {"t1", "1", "Salon 2", "FREE"},
                {"t2", "2", "Salon 2", "OCCUPIED"},
                {"t3", "3", "Salon 2", "RESERVED"},
                {"t4", "V12", "Salon 10", "CLEANING"},
                {"t5", "5", "Salon 10", "FREE"}};
        // The rows are written before any picker is opened, so its first load already sees all
        // five tables and the order.
        for (const auto &[id, number, floor, status] : tables)
            waitOrThrow(db.restaurantTables().insert(RestaurantTablesCompanion::insert(
                    id, kTenant, number, {.floor = floor, .capacity = 4, .status = status})));
        // An open order at the reserved table; the stored "OCCUPIED" table has none.
        waitOrThrow(db.orders().insert(OrdersCompanion::insert(
                QStringLiteral("o1"), kTenant, QStringLiteral("DINE_IN"),
                {.status = QStringLiteral("OPEN"), .tableId = QStringLiteral("t3")})));
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // Background tasks may still use the database or the services, so they get up to ten
        // seconds to finish before anything is taken down. After that the order is the reverse of
        // SetUp: the selling data, the services it reads from, then the home.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
        selling.reset();
        m_services.reset();
        TempHomeTest::TearDown();
    }

    // Opens the picker and returns once it can be read. It does not clear `answered`, so a test
    // that opens a second picker resets the flag first; otherwise the wait for the new answer
    // would end at once on the old one.
    void open()
    {
        showTableSelectorDialog(&window, *selling, tablePickerServicesOf(*m_services),
                                [this](std::optional<RestaurantTableEntity> table) {
                                    answered = true;
                                    answer = std::move(table);
                                });
        picker = window.findChild<TableSelectorDialog *>();
        ASSERT_TRUE(picker);
        // Loaded feeds alone are not enough, because the tiles are built from them afterwards. The
        // wait therefore also asks for the tile of t1, which is on "Salon 2", the floor the picker
        // opens on. A change to the tables in SetUp has to keep t1 on that first floor.
        ASSERT_TRUE(QTest::qWaitFor(
                [this] {
                    return selling->tables().state().hasData()
                            && selling->occupiedTables().state().hasData()
                            && picker->findChild<QWidget *>(QStringLiteral("table-t1"));
                },
                5000));
    }
    // Gives one "floor=count" entry for each tab, such as "Salon 2=3". The list is left unsorted,
    // so comparing it checks the order of the tabs as well.
    QStringList tabs() const
    {
        QStringList out;
        for (QPushButton *tab : picker->findChildren<QPushButton *>(QStringLiteral("floorTab")))
            out << tab->property("floor").toString() + QLatin1Char('=')
                            + QString::number(tab->property("count").toInt());
        return out;
    }
    // Gives "id:status" for the tiles of the current floor; mid(6) cuts the prefix "table-", so
    // "table-t3" becomes "t3:OCCUPIED". The dash in the prefix keeps out other widgets such as
    // "tableEmpty" and "tableNew". Sorting makes the result independent of the layout.
    QStringList tiles() const
    {
        QStringList out;
        for (QWidget *w : picker->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QLatin1String("table-")))
                out << w->objectName().mid(6) + QLatin1Char(':')
                                + w->property("effectiveStatus").toString();
        }
        out.sort();
        return out;
    }
    // Looks for a QAbstractButton so that push buttons and tool buttons both work. Pending events
    // are handled before it returns, so the next check sees what the click led to.
    void press(const char *name)
    {
        auto *button = picker->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TerminalServices> m_services;
    QWidget window;
    // Becomes null by itself when the dialog is deleted, which lets a test wait until the old
    // picker is gone.
    QPointer<TableSelectorDialog> picker;
    bool answered = false;
    std::optional<RestaurantTableEntity> answer;
};

TEST_F(TableSelectorDialogTest, FloorsInNaturalOrderWithCountsAndTheEffectiveStatuses)
{
    open();
    // The counts are for the "all" filter: t1 to t3 on "Salon 2", t4 and t5 on "Salon 10".
    EXPECT_EQ(tabs(), (QStringList{"Salon 2=3", "Salon 10=2"}));
    EXPECT_EQ(picker->currentFloor(), QStringLiteral("Salon 2"));
    // t2 is stored as OCCUPIED but has no open order, so it shows FREE; t3 is stored as RESERVED,
    // and order o1 makes it OCCUPIED.
    EXPECT_EQ(tiles(), (QStringList{"t1:FREE", "t2:FREE", "t3:OCCUPIED"}));
    const QString out = testOutputPath(QStringLiteral("tables"));
    QDir().mkpath(out);
    // Leaves time for painting before the window is captured. The picture is only saved for a
    // person to look at; no check depends on it.
    QTest::qWait(300);
    window.grab().save(out + QStringLiteral("/table_picker.png"));

    press("tableFilterOccupied");
    // The counts follow the filter: t3 is the one table with an order, so "Salon 2" drops from 3
    // to 1 and "Salon 10" from 2 to 0. A floor with a count of zero keeps its tab.
    EXPECT_EQ(tabs(), (QStringList{"Salon 2=1", "Salon 10=0"}));
    EXPECT_EQ(tiles(), (QStringList{"t3:OCCUPIED"}));
    // The other floor: nothing occupied there, the tabs stay.
    QTest::mouseClick(picker->findChildren<QPushButton *>(QStringLiteral("floorTab")).at(1),
                      Qt::LeftButton);
    EXPECT_EQ(picker->currentFloor(), QStringLiteral("Salon 10"));
    EXPECT_TRUE(tiles().isEmpty());
    ASSERT_TRUE(picker->findChild<QLabel *>(QStringLiteral("tableEmpty")));

    press("tableFilterFree");
    // Changing the filter keeps the chosen floor. t4 is on it too, but CLEANING does not pass as
    // free.
    EXPECT_EQ(tiles(), (QStringList{"t5:FREE"}));
    // Reserved and cleaning tables show under "all" only.
    press("tableFilterAll");
    EXPECT_EQ(tiles(), (QStringList{"t4:CLEANING", "t5:FREE"}));
}

TEST_F(TableSelectorDialogTest, ATapReturnsTheTableWhateverItsStatusAndCloseReturnsNothing)
{
    open();
    // t3 is the table with the open order, so this tap shows that an occupied table can be picked
    // as well.
    QWidget *occupied = picker->findChild<QWidget *>(QStringLiteral("table-t3"));
    ASSERT_TRUE(occupied);
    QTest::mouseClick(occupied, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }, 2000));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id(), QStringLiteral("t3"));

    answered = false;
    open();
    press("tableClose");
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }, 2000));
    // The callback runs on close too, with an empty optional; that is how the caller tells
    // "closed" from "picked".
    EXPECT_FALSE(answer);
}

TEST_F(TableSelectorDialogTest, AFloorThatVanishesFallsBackToTheFirst)
{
    open();
    // Moves to the floor that is about to vanish; on "Salon 2" the deletion would not touch the
    // current floor and the fallback would go untested.
    QTest::mouseClick(picker->findChildren<QPushButton *>(QStringLiteral("floorTab")).at(1),
                      Qt::LeftButton);
    ASSERT_EQ(picker->currentFloor(), QStringLiteral("Salon 10"));
    const auto &tables = TerminalServices::current().database().restaurantTables();
    waitOrThrow(tables.deleteWhere(tables.col("floor").eq(QStringLiteral("Salon 10"))));
    // Nothing tells the picker about the deletion directly. It has to notice through the tables
    // feed, so the test polls until two tabs have become one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tabs().size() == 1; }, 5000));
    EXPECT_EQ(picker->currentFloor(), QStringLiteral("Salon 2"));
    EXPECT_EQ(tiles(), (QStringList{"t1:FREE", "t2:FREE", "t3:OCCUPIED"}));
}

TEST_F(TableSelectorDialogTest, OnlyASignedInCatalogEditorIsOfferedANewTable)
{
    // Two staff members known to this device, signed in by PIN as at the till.
    waitOrThrow(programSecureStorage().write(SecureStoreKeys::kTenantId, kTenant));
    // The PIN sign-in below is the offline one, which can find these two people only because their
    // logins are recorded here first.
    StaffCredentialsCache &staff = TerminalServices::current().staffCredentialsCache();
    waitOrThrow(staff.recordSuccessfulLogin(QStringLiteral("u-cashier"), QString(),
                                            QStringLiteral("Leyla"), QStringLiteral("CASHIER"),
                                            QStringLiteral("3333"), true, false));
    waitOrThrow(staff.recordSuccessfulLogin(QStringLiteral("u-waiter"), QString(),
                                            QStringLiteral("Orxan"), QStringLiteral("WAITER"),
                                            QStringLiteral("4444"), false, false));
    const struct
    {
        const char *pin;
        bool editor;
    } cases[] = {{"3333", true}, {"4444", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pin);
        ASSERT_TRUE(QCoro::waitFor(TerminalServices::current().authService().loginOfflineWithPin(
                QString::fromLatin1(c.pin))));
        // Confirms who is signed in before the button is judged, so a failure shows whether the
        // sign-in or the picker was wrong.
        ASSERT_EQ(TerminalServices::current().authService().state().isCatalogEditor(), c.editor);
        answered = false;
        open();
        auto *create = picker->findChild<QPushButton *>(QStringLiteral("tableNew"));
        ASSERT_TRUE(create);
        // The button exists for both people and is merely hidden from the waiter, so the test
        // looks at its visibility, not at whether it can be found.
        EXPECT_EQ(create->isVisible(), c.editor);
        press("tableClose");
        // Also waits for the old picker to be deleted. open() finds the picker by type under the
        // same window, so in the next round a leftover one could be taken for the new one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return answered && !picker; }, 3000));
    }
    // The staff cache may still be working after a sign-in; it belongs to the services that
    // TearDown destroys, so the test lets it finish.
    EXPECT_TRUE(QTest::qWaitFor([&staff] { return !staff.isBusy(); }, 10000));
}

// The server out of reach and no room for the request in the writes kept for
// the next sync (a folder lies where their file goes): the new table would
// never reach the server, so the picker says why instead of "created locally".
TEST_F(TableSelectorDialogTest, ANewTableThatCannotWaitForTheServerIsNotCalledSaved)
{
    ASSERT_TRUE(QDir().mkpath(PendingServerWrites::defaultFilePath()));
    waitOrThrow(programSecureStorage().write(SecureStoreKeys::kTenantId, kTenant));
    StaffCredentialsCache &staff = TerminalServices::current().staffCredentialsCache();
    waitOrThrow(staff.recordSuccessfulLogin(QStringLiteral("u-cashier"), QString(),
                                            QStringLiteral("Leyla"), QStringLiteral("CASHIER"),
                                            QStringLiteral("3333"), true, false));
    ASSERT_TRUE(QCoro::waitFor(
            TerminalServices::current().authService().loginOfflineWithPin(QStringLiteral("3333"))));
    open();
    // Counted before the form is used, so the check at the end shows that no row was added,
    // whatever number of tables SetUp stores.
    const qsizetype before =
            waitOrThrow(TerminalServices::current().database().restaurantTables().select()).size();

    press("tableNew");
    AppDialog *menu = dialogOnScreen(3000, QStringLiteral("tableCreateMenu"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("createTableOption")),
                      Qt::LeftButton);
    AppDialog *form = dialogOnScreen(3000, QStringLiteral("newTableForm"));
    ASSERT_NE(form, nullptr);
    // Only the number is typed; area and seats stay as the form opened them, which is enough for
    // the form to be submitted.
    form->findChild<QLineEdit *>(QStringLiteral("tableNumber"))->setText(QStringLiteral("77"));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("tableFormSubmit")),
                      Qt::LeftButton);

    // The toast appears after the attempt to reach the server has failed, hence a much longer wait
    // than for the dialogs.
    ASSERT_TRUE(QTest::qWaitFor([] { return !postest::toastText().isEmpty(); }, 15000));
    EXPECT_NE(postest::toastText(), t(tr::tableSavedLocally));
    EXPECT_EQ(postest::toastText(), t(tr::errApiConnectionError))
            << postest::toastText().toStdString();
    // The colour is checked besides the text, because the message has to look like an error as
    // well.
    auto *card = TopToast::current()->findChild<RoundedPanel *>(QStringLiteral("TopToastCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fill(), AppTheme::color(Semantic::danger));
    // The table must not stay on this device either: a row that neither the server nor the waiting
    // writes know about would exist here alone.
    EXPECT_EQ(
            waitOrThrow(TerminalServices::current().database().restaurantTables().select()).size(),
            before);
    EXPECT_TRUE(TerminalServices::current().sync().pendingWrites().entries().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&staff] { return !staff.isBusy(); }, 10000));
}

} // namespace
