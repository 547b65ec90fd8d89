// The table sheet's Free table against the demo back end: a cashier's press
// closes the bill on the server as one cash payment, the sheet closes once and
// says the table was freed; with the server unreachable nothing is freed and
// the sheet says so.
#include "fixtures/DemoOrdersTest.h"
#include "fixtures/DialogOnScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrderActions.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "features/orders/TableOrdersDialog.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Puts the real sheet over the terminal's database and the demo server. Orders are pushed first,
// the feeds then show them as an occupied table, and openSheet connects the sheet's Free table to
// freeTableOrders with an ApiClient chosen by the test.
class FreeTableSheetDemo : public DemoOrdersTest
{
protected:
    void SetUp() override
    {
        DemoOrdersTest::SetUp();
        // A fatal failure in the base returns only from the base's SetUp, so it is checked here
        // before m_terminal is dereferenced.
        if (HasFatalFailure())
            return;
        // The toast texts are compared in this language; TearDown sets it to "az", since the
        // provider is shared by the tests of the program.
        translationsProvider().setLanguage(QStringLiteral("en"));
        // The toast is read after the sheet has closed: on a loaded machine that
        // wait can outlast a toast's usual few seconds.
        m_toastDuration = TopToast::displayDuration();
        // The duration is a setting of the whole TopToast class, so the former value is kept in
        // m_toastDuration for TearDown to put back.
        TopToast::setDisplayDuration(std::chrono::minutes(1));
        openOrders = std::make_unique<OpenOrdersFeed>(m_terminal->db);
        tables = std::make_unique<TablesFeed>(m_terminal->db);
        occupied = std::make_unique<OccupiedTablesFeed>(*openOrders, *tables);
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // The sheet holds raw pointers to the feeds, and a failed test can leave it open, so it
        // has to go before they are reset.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        // Goes before the two feeds it was built from.
        occupied.reset();
        tables.reset();
        openOrders.reset();
        TopToast::setDisplayDuration(m_toastDuration);
        translationsProvider().setLanguage(QStringLiteral("az"));
    }

    // An order for the table, pushed, as a waiter's terminal makes it.
    OrderEntity pushedTableOrder(const QString &tableId)
    {
        CartItem tea;
        tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                                  .tenantId = QStringLiteral("tnt_demo_0001"),
                                  .categoryId = QStringLiteral("cat_drinks"),
                                  .name = QStringLiteral("Çay"),
                                  .price = 1.5};
        tea.quantity = 2;
        CartState cart;
        cart.items = {tea};
        cart.tableId = tableId;
        const Result<OrderEntity> created =
                waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
        EXPECT_TRUE(created);
        EXPECT_EQ(waitOrThrow(m_terminal->service->pushPending()), 1);
        // The row is read after the push, since only then can it hold the server id that
        // serverOrder needs.
        return *waitOrThrow(m_orders->getOrderById(created.value().id())).value();
    }
    QJsonObject serverOrder(const QString &id)
    {
        return demo.request("GET", QStringLiteral("/orders/") + id, {}, token)
                .body.toObject()
                .value("data")
                .toObject();
    }

    // Opens the sheet of the table for a cashier, every confirmation answered yes,
    // freeing through `api`; gives the sheet once it shows the table.
    TableOrdersDialog *openSheet(const QString &tableId, ApiClient &api)
    {
        // The role comes from the auth source given here and the server's answer from the stored
        // token, so a test has to store a cashier's token as well for the press to succeed.
        TableOrdersDialog::show(
                &window, tableId,
                TableSheetSources{
                        .occupiedTables = occupied.get(),
                        .tables = tables.get(),
                        .auth =
                                [] {
                                    AuthState auth;
                                    auth.role = QStringLiteral("CASHIER");
                                    return auth;
                                },
                        .freeTable =
                                [this, &api](QList<QString> ids) {
                                    // The api is captured by reference, so the caller's client has
                                    // to outlive the sheet's request.
                                    return freeTableOrders(m_terminal->db, api,
                                                           *m_terminal->service, ids);
                                },
                        .confirmFree = [](QWidget *, const OccupiedTable &,
                                          std::function<void(bool)> done) { done(true); }});
        AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("tableOrdersDialog"));
        // Gives null instead of asserting, because the ASSERT macros work only in functions that
        // return void; the tests assert on the result.
        if (!dialog)
            return nullptr;
        auto *sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
        // The sheet can be on screen before the feeds have delivered. Waiting for its table lets
        // the tests read the table's number and free its orders at once.
        if (!QTest::qWaitFor([&] { return sheet->table().has_value(); }, 5000))
            return nullptr;
        return sheet;
    }

    // Gives an empty string when no toast or no label is there, so it can be polled in a wait and
    // printed in a failure message.
    static QString toastText()
    {
        QWidget *toast = TopToast::current();
        auto *label =
                toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<OpenOrdersFeed> openOrders;
    std::unique_ptr<TablesFeed> tables;
    std::unique_ptr<OccupiedTablesFeed> occupied;
    QWidget window;
    std::chrono::milliseconds m_toastDuration{0};
};

TEST_F(FreeTableSheetDemo, ACashiersPressClosesTheBillAsCashAndSaysTheTableIsFree)
{
    const OrderEntity order = pushedTableOrder(QStringLiteral("tbl_salon_1"));
    ASSERT_TRUE(order.serverId().has_value());
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("3333"))));
    TableOrdersDialog *sheet = openSheet(QStringLiteral("tbl_salon_1"), m_terminal->api);
    ASSERT_NE(sheet, nullptr);
    // Copied while the sheet is alive, because the expected toast text needs it after the sheet is
    // gone.
    const QString number = sheet->table()->table.number();
    // Turns null when the sheet is destroyed, so the wait below can see it close without touching
    // a deleted object.
    QPointer<TableOrdersDialog> alive(sheet);
    auto *free = sheet->findChild<QPushButton *>(QStringLiteral("sheetFree"));
    ASSERT_NE(free, nullptr);
    QTest::mouseClick(free, Qt::LeftButton);

    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 15000)) << "the sheet stayed open";
    // A separate wait, because the toast need not be up at the moment the sheet is destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toastText() == t(tr::opsFreeTableDone).arg(number); },
                                15000))
            << "shown instead: " << toastText().toStdString();
    // Read from the server itself, as the toast shows only what the terminal believes.
    const QJsonObject stored = serverOrder(*order.serverId());
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("PAID"));
    const QJsonArray payments = stored.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first().toObject().value("method").toString(), QStringLiteral("CASH"));
    // The terminal's own row has to follow the server, otherwise the table would still count as
    // occupied here.
    EXPECT_EQ(waitOrThrow(m_orders->getOrderById(order.id())).value()->status(),
              QStringLiteral("PAID"));
}

TEST_F(FreeTableSheetDemo, WithTheServerUnreachableNothingIsFreedAndTheSheetSaysSo)
{
    const OrderEntity order = pushedTableOrder(QStringLiteral("tbl_salon_2"));
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("3333"))));
    // Used only for freeing. The token is a cashier's and the order is already on the server, so
    // the missing connection is what makes the freeing fail.
    ApiClient unreachable(QStringLiteral("http://127.0.0.1:9/api/v1"), programSecureStorage());
    TableOrdersDialog *sheet = openSheet(QStringLiteral("tbl_salon_2"), unreachable);
    ASSERT_NE(sheet, nullptr);
    const QString number = sheet->table()->table.number();
    // Calls the sheet's method directly; the way from the button is covered by the test above.
    sheet->freeTable();
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return toastText() == t(tr::opsFreeTableFailed).arg(number); }, 15000))
            << "shown instead: " << toastText().toStdString();
    // Both sides must still be open: a bill marked paid only here would be missing from the
    // server's payments.
    EXPECT_EQ(serverOrder(*order.serverId()).value("status").toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(waitOrThrow(m_orders->getOrderById(order.id())).value()->status(),
              QStringLiteral("OPEN"));
}

} // namespace
