/*
 * Follows one stock item through the real terminal screens and then checks it on the server, using
 * two runs of the same program. The first test starts a demo back end and launches the second run,
 * which taps and types its way through the screens and writes the new item's id to a file. The
 * first test reads that id back and asks the server for the item itself, so the final check does
 * not rest on what the terminal displayed. Started directly, without the session variable, the
 * terminal test skips itself.
 */
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/StockListModel.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/sync/SyncService.h"
#include "core/router/AppRouter.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/ModuleCard.h"
#include "features/inventory/InventoryListScreen.h"
#include "features/inventory/LowStockScreen.h"
#include "features/inventory/StockCategoriesScreen.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/dashboard.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The manager (PIN 2222) opens the inventory from the launcher, makes a stock
// category and "Un" (kq, 12.5, minimum 5) in it, records waste of 7.6 (the
// launcher's low count rises by one) and buys 10.25 from the low-stock screen:
// the server holds exactly 15.15 and the bell's list drops it.
//
// The terminal's services learn the server address once per process, so the
// terminal part runs in a second run of this program pointed at the back end
// this test started; the server is then checked from here.
namespace {

// Its presence alone lets the terminal test run; the value is not read.
const char *const kInventorySession = "VELMORA_INVENTORY_E2E_SESSION";
// Carries the path of the file in which the terminal test leaves the item's id.
const char *const kInventoryResult = "VELMORA_INVENTORY_E2E_RESULT";

// Works as the parent of the two runs. Everything it learns from the terminal is one id; name,
// quantity and category are then read from the server.
TEST(InventoryE2E, FlourIsAddedWastedAndRestockedToTheThousandth)
{
    // Has to live to the end of the test, because the second run and the check after it both talk
    // to this back end.
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory is new for this test and goes with it, so an id from an earlier run cannot be
    // read by mistake.
    const QString resultPath = dir.filePath("flour-id");
    // The filter picks the terminal test alone; without it the second run would start this test
    // again. The macro is needed because a fatal failure inside a helper returns from the helper,
    // not from the caller.
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("InventorySession.*"),
                                                     kInventorySession, kInventoryResult,
                                                     resultPath, 150000));
    // The terminal test writes this file as its last step, so a file that cannot be opened means
    // it stopped early.
    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no item";
    const QString flourId = QString::fromUtf8(result.readAll()).trimmed();
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const DemoBackendProcess::Reply listed = demo.request("GET", "/inventory/stock", {}, manager);
    ASSERT_EQ(listed.status, 200);
    // Stays empty when the id is not listed, and the checks below then fail on an empty name
    // instead of on a bad access.
    QJsonObject flour;
    for (const QJsonValue &value : listed.body.toObject().value("data").toArray())
        if (value.toObject().value("id").toString() == flourId)
            flour = value.toObject();
    EXPECT_EQ(flour.value("name").toString(), QStringLiteral("Un"));
    // 12.5 - 7.6 = 4.9, and 4.9 + 10.25 = 15.15. The comparison has no tolerance, so any remainder
    // left by the arithmetic fails it.
    EXPECT_EQ(flour.value("stockQuantity").toDouble(), 15.15);
    EXPECT_EQ(flour.value("category").toObject().value("name").toString(),
              QStringLiteral("Un məmulatları"));
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::waitShown;

// Reads the notifier's state anew at every call, which lets the waits below poll it. It matches by
// the exact name, not by id.
bool lowStockHolds(const QString &name)
{
    for (const LowStockNotification &entry : TerminalServices::current().lowStock().state().items)
        if (entry.name == name)
            return true;
    return false;
}

// Plays the child's part. The steps build on one another, so the ones a later step needs use
// ASSERT and end the test at once.
TEST(InventorySession, ManagerAddsFlourWastesItAndRestocksIt)
{
    if (!qEnvironmentVariableIsSet(kInventorySession))
        GTEST_SKIP() << "runs only inside the terminal run started by InventoryE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = TerminalServices::current().router();
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, demorun::kManagerPin));
    LowStockNotifier &warnings = services.lowStock();
    // The list must be loaded before it is counted. Counting an unloaded list would make the later
    // "one more" include the items that were low all along.
    waitOrThrow(warnings.refreshFromServer());
    const qsizetype lowBefore = warnings.state().items.size();

    // From the launcher's inventory card.
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(waitShown(QStringLiteral("dashboardScreen")));
    auto *launcher = shownWidget<DashboardScreen>(QStringLiteral("dashboardScreen"));
    ModuleCard *inventoryCard = nullptr;
    // Cards are told apart by their translated title; with no match the pointer stays null and the
    // assertion below stops the test.
    for (ModuleCard *card : launcher->cards())
        if (card->module().title == t(tr::dashboardInventoryTitle))
            inventoryCard = card;
    ASSERT_NE(inventoryCard, nullptr);
    tap(inventoryCard);
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryListScreen")));

    // A new category on the categories screen, then back.
    tap(shownWidget(QStringLiteral("inventoryCategories")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockCategoriesScreen")));
    tap(shownWidget(QStringLiteral("stockCategoriesNew")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockCategoryEditDialog")));
    // Inserted as one text because QTest::keyClicks sends its characters as Latin-1, which has no
    // "ə".
    shownWidget<QLineEdit>(QStringLiteral("stockCategoryName"))
            ->insert(QStringLiteral("Un məmulatları"));
    tap(shownWidget(QStringLiteral("stockCategorySave")));
    // Saving ends with the dialog's disappearance, so the step back waits for that.
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return !shownWidget(QStringLiteral("stockCategoryEditDialog")); }, kWaitMs));
    tap(shownWidget(QStringLiteral("stockCategoriesBack")));
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryListScreen")));
    // Looked up after the return from the categories, so that it points at the list now on screen.
    auto *list = shownWidget<InventoryListScreen>(QStringLiteral("inventoryListScreen"));

    // "Un" in it.
    tap(shownWidget(QStringLiteral("inventoryNewProduct")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockAddCreate")));
    tap(shownWidget(QStringLiteral("stockAddCreate")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockProductCreateDialog")));
    QComboBox *category = nullptr;
    // The box and its entries may come later than the dialog, so both are looked up at each poll.
    // findText gives -1 for a missing text, and "> 0" refuses the first entry as well.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                category = shownWidget<QComboBox>(QStringLiteral("stockProductCategory"));
                return category && category->findText(QStringLiteral("📦 Un məmulatları")) > 0;
            },
            kWaitMs));
    category->setCurrentIndex(category->findText(QStringLiteral("📦 Un məmulatları")));
    ASSERT_GT(category->currentIndex(), 0);
    shownWidget<QComboBox>(QStringLiteral("stockProductUnit"))
            ->setCurrentText(QStringLiteral("kq"));
    // The amounts in this test are typed with both decimal signs: "12,5" here, "7.6" and "10.25"
    // in the movements.
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("stockProductName")),
                     QStringLiteral("Un"));
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("stockProductInitial")),
                     QStringLiteral("12,5"));
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("stockProductThreshold")),
                     QStringLiteral("5"));
    tap(shownWidget(QStringLiteral("stockProductSave")));
    QString flourId;
    // The id is not shown on any screen used here, so it is taken from the list's model once the
    // saved item has arrived there.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const StockItem &item : list->model().items())
                    if (item.name == QStringLiteral("Un"))
                        flourId = item.id;
                return !flourId.isEmpty();
            },
            kWaitMs));

    // Waste of 7.6 from the item's actions: low, and the launcher counts one more.
    list->setSearch(QStringLiteral("un"));
    ASSERT_GE(list->model().rowCount(), 1);
    int row = -1;
    // The search can leave other rows that contain "un", so the row is found by id. A row's index
    // points into items(), whose order need not be that of the rows.
    for (int i = 0; i < list->model().rowCount(); ++i)
        if (list->model().items().at(list->model().row(i).index).id == flourId)
            row = i;
    ASSERT_GE(row, 0);
    list->openRow(row);
    ASSERT_TRUE(waitShown(QStringLiteral("stockActionMovement")));
    tap(shownWidget(QStringLiteral("stockActionMovement")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockMovementDialog")));
    tap(shownWidget(QStringLiteral("movementKindWaste")));
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("movementQuantity")),
                     QStringLiteral("7.6"));
    tap(shownWidget(QStringLiteral("movementSave")));
    // 12.5 - 7.6 leaves 4.9, just under the minimum of 5, which is what puts the item on the
    // warning list.
    ASSERT_TRUE(QTest::qWaitFor([] { return lowStockHolds(QStringLiteral("Un")); }, kWaitMs));
    EXPECT_EQ(warnings.state().items.size(), lowBefore + 1);

    // The purchase of 10.25 from the low-stock screen.
    list->setSearch(QString());
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return shownWidget(QStringLiteral("inventoryLowChip")) != nullptr; }, kWaitMs));
    tap(shownWidget(QStringLiteral("inventoryLowChip")));
    ASSERT_TRUE(waitShown(QStringLiteral("lowStockScreen")));
    auto *lows = shownWidget<LowStockScreen>(QStringLiteral("lowStockScreen"));
    int flourRow = -1;
    // The rows load after the screen appears; the index is taken from the same poll that first
    // finds the item.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < int(lows->rows().size()); ++i)
                    if (lows->rows().at(i).id == flourId)
                        flourRow = i;
                return flourRow >= 0;
            },
            kWaitMs));
    lows->openRow(flourRow);
    ASSERT_TRUE(waitShown(QStringLiteral("stockMovementDialog")));
    // No kind is tapped this time, unlike for the waste: a movement opened from the low-stock
    // screen starts as a purchase.
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("movementQuantity")),
                     QStringLiteral("10.25"));
    tap(shownWidget(QStringLiteral("movementSave")));
    ASSERT_TRUE(QTest::qWaitFor([] { return !lowStockHolds(QStringLiteral("Un")); }, kWaitMs));
    EXPECT_EQ(warnings.state().items.size(), lowBefore);

    // Written last on purpose of order: a failed ASSERT above returns before this point, and the
    // parent then finds no file.
    QFile result(qEnvironmentVariable(kInventoryResult));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(flourId.toUtf8());
}

} // namespace
