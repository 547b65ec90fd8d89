#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "features/modifiers/ModifierDialog.h"
#include "features/modifiers/ModifiersScreen.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"

#include "DemoBackendProcess.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// A manager adds a modifier on the modifiers screen, opened by its route as
// the settings hub opens it, for a whole category; the till's next master-data pull brings it, the
// selling screen's picker offers it with a product of that category, and a
// cashier's sale with it reaches the server holding it once.
//
// The terminal's services learn the server address once per process, so the
// terminal part runs in a second run of this program pointed at the back end
// this test started; the server is then checked from here.
namespace {

const char *const kModifiersSessionVariable = "VELMORA_MODIFIERS_E2E_SESSION";
const char *const kModifiersResultVariable = "VELMORA_MODIFIERS_E2E_RESULT";
const QString kSauce = QStringLiteral("Sarımsaq sousu");

TEST(ModifiersE2E, AManagersNewModifierIsOfferedAtTheTillAndSoldOnce)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("order-id");
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("ModifiersSession.*"),
                                                     kModifiersSessionVariable,
                                                     kModifiersResultVariable, resultPath, 150000));
    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no order";
    const QString serverId = QString::fromUtf8(result.readAll()).trimmed();

    // The server keeps the modifier for the category.
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const DemoBackendProcess::Reply listed = demo.request("GET", "/menu/modifiers", {}, manager);
    ASSERT_EQ(listed.status, 200);
    QString sauceId;
    for (const QJsonValue &value : listed.body.toObject().value("data").toArray()) {
        const QJsonObject modifier = value.toObject();
        if (modifier.value("categoryIds").toArray() == QJsonArray{"cat_salads"}) {
            EXPECT_EQ(modifier.value("name").toString(), kSauce);
            EXPECT_EQ(modifier.value("price").toString(), QStringLiteral("1.00"));
            sauceId = modifier.value("id").toString();
        }
    }
    ASSERT_FALSE(sauceId.isEmpty()) << "no modifier for the salads";

    // The sold salad holds it once.
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + serverId, {}, manager);
    ASSERT_EQ(reply.status, 200);
    const QJsonArray items =
            reply.body.toObject().value("data").toObject().value("items").toArray();
    ASSERT_EQ(items.size(), 1);
    const QJsonObject line = items.first().toObject();
    EXPECT_EQ(line.value("productId").toString(), QStringLiteral("prd_greek_salad"));
    int held = 0;
    for (const QJsonValue &modifier : line.value("modifiers").toArray())
        held += modifier.toObject().value("id").toString() == sauceId ? 1 : 0;
    EXPECT_EQ(held, 1) << QJsonDocument(line).toJson().toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;
using demorun::waitShown;

bool landsOnModifiers(const QString &location)
{
    return QTest::qWaitFor(
            [&] { return TerminalServices::current().router().location() == location; }, kWaitMs);
}

TEST(ModifiersSession, ManagerAddsTheSauceThenACashierSellsIt)
{
    if (!qEnvironmentVariableIsSet(kModifiersSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by ModifiersE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = TerminalServices::current().router();

    // The manager signs in; the sync cycle brings the menu the dialog offers.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, demorun::kManagerPin));
    SyncService &sync = TerminalServices::current().sync();
    waitOrThrow(sync.syncNow());

    // The modifiers screen by its route, pushed as the settings hub's row does.
    router.go(QStringLiteral("/pos"));
    ASSERT_TRUE(landsOnModifiers(QStringLiteral("/pos")));
    router.push(QStringLiteral("/settings/modifiers"));
    ASSERT_TRUE(landsOnModifiers(QStringLiteral("/settings/modifiers")));
    ModifiersScreen *screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                screen = shownWidget<ModifiersScreen>(QStringLiteral("modifiersScreen"));
                return screen && !screen->loading();
            },
            kWaitMs));
    const qsizetype before = screen->records().size();

    tap(shownWidget(QStringLiteral("modifiersFab")));
    ASSERT_TRUE(waitShown(QStringLiteral("modifierDialog")));
    shownWidget<QLineEdit>(QStringLiteral("modifierName"))->insert(kSauce);
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("modifierPrice")),
                     QStringLiteral("1.00"));
    tap(shownWidget(QStringLiteral("modifierCategory_cat_salads")));
    tap(shownWidget(QStringLiteral("modifierSave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->records().size() == before + 1; }, kWaitMs));

    // The till learns it at its next pull; then a cashier sells the salad.
    waitOrThrow(sync.pullMasterData());
    QCoro::waitFor(auth.logout(false));
    const Result<> cashier = QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(cashier) << cashier.failure().message.toStdString();

    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    std::unique_ptr<PosScreen> pos;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, terminal->posServices(), pos));
    CatalogColumn &catalog = *pos->catalog();
    CategoryGridView *categories = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget());
                categories = home ? home->view() : nullptr;
                return categories && !categories->cardRect("card-cat_salads").isEmpty();
            },
            kWaitMs));
    tap(categories->viewport(), categories->cardRect("card-cat_salads").center());
    tapProduct(catalog, QStringLiteral("Yunan salatı"));
    ASSERT_TRUE(waitShown(QStringLiteral("modifierChoiceDialog")));
    QAbstractButton *sauce = nullptr;
    for (auto *chip : shownWidget(QStringLiteral("modifierChoiceDialog"))
                              ->findChildren<QAbstractButton *>(QStringLiteral("modifierChip")))
        if (chip->text().contains(kSauce))
            sauce = chip;
    ASSERT_NE(sauce, nullptr) << "the picker does not offer the sauce";
    tap(sauce);
    tap(shownWidget(QStringLiteral("modifierAdd")));
    CartNotifier &cart = pos->cart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 1; }, kWaitMs));
    cart.setTable(QStringLiteral("tbl_salon_1"));
    tap(pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().isEmpty(); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(sync));

    AppDatabase &db = TerminalServices::current().database();
    const QList<OrderEntity> orders = waitOrThrow(db.orders().select(Query{}));
    ASSERT_EQ(orders.size(), 1);
    ASSERT_TRUE(orders.first().serverId().has_value());
    QFile result(qEnvironmentVariable(kModifiersResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(orders.first().serverId()->toUtf8());
    pos.reset();
    QCoro::waitFor(auth.logout(false));
}

} // namespace
