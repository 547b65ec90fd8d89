// The movement dialog against a fake server whose answers go astray: a save
// repeated after a lost answer goes under the same key, an edit or a refusal
// takes a new one, and a movement recorded before a threshold failure is
// not sent again.
#include "FakeBackend.h"
#include "fixtures/ShownTexts.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/inventory/StockMovementDialog.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

const QString kRetryMovements = QStringLiteral("/api/v1/inventory/stock/movements");

class MovementDialogRetryTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and is torn down last. The in-memory secure store is chosen
        // before programSecureStorage() is handed to the client below.
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<InventoryService>(*api, [] { return true; });
        window.resize(1366, 768);
        window.show();
        StockItem item;
        item.id = QStringLiteral("stk/1");
        item.name = QStringLiteral("<b>Un</b>");
        item.unit = QStringLiteral("kq");
        item.stockQuantity = StockQuantity::fromThousandths(10200);
        item.reorderPoint = StockQuantity::units(5);
        StockMovementDialog::show(&window, sources(), item, [this] { ++closings; });
        // The assignment inside the condition is meant: each turn stores what findChild gives and
        // ends the wait once it is not null. The dialog is looked up under the window because it
        // is kept here as a QPointer, not owned.
        EXPECT_TRUE(QTest::qWaitFor(
                [&] { return (dialog = window.findChild<StockMovementDialog *>()); }, 5000));
    }
    void TearDown() override
    {
        // Dialogs still open go before the service and the client, since their sources were built
        // from *service. After a successful save there may be none left, and the loop then does
        // nothing.
        for (AppDialog *open : window.findChildren<AppDialog *>())
            delete open;
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    InventorySources sources()
    {
        // The key counter is raised before use, so the first key drawn is key-1, and the number on
        // a request tells how many keys had been drawn by then. The clock stands still so that
        // occurredAt can be compared exactly.
        return InventorySources{
                .service = *service,
                .pictures = pictures,
                .newIdempotencyKey = [this] { return QStringLiteral("key-%1").arg(++keys); },
                .now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 15)); }};
    }

    // Needs an open dialog. The wait ends when the dialog stops saving or is gone: a successful
    // save may destroy it, and the QPointer then reads null. An input refused before sending
    // passes the wait at once. A failed ASSERT leaves only this helper, which is why callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void save(const QString &quantity)
    {
        window.findChild<QLineEdit *>("movementQuantity")->setText(quantity);
        dialog->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->saving(); }, 10000));
    }

    // One entry per recorded request, in the order they came, so a repeated key shows up twice.
    QByteArrayList keysSent() const
    {
        QByteArrayList sent;
        for (const RecordedRequest &request : backend.requestsTo(kRetryMovements))
            sent << request.header("Idempotency-Key");
        return sent;
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<InventoryService> service;
    NetworkImageLoader pictures{{}};
    QWidget window;
    QPointer<StockMovementDialog> dialog;
    int keys = 0;
    int closings = 0;
};

} // namespace

TEST_F(MovementDialogRetryTest, ALostAnswerIsRepeatedUnderTheSameKeyAndAnEditOrRefusalTakesANewOne)
{
    FakeResponse lost = FakeResponse::json(500, QJsonObject{{"message", "gateway"}});
    backend.on("POST", kRetryMovements, lost);
    // After a 500 the dialog can't know whether the movement was recorded. The same input
    // therefore goes out twice under key-1, which lets a server see the second as a repeat.
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("3")));
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("3")));
    // Changing 3 to 4 makes it another movement, hence key-2. The 400 is a definite refusal, so
    // sending the unchanged 4 again draws key-3.
    backend.onJson("POST", kRetryMovements, 400, QJsonObject{{"message", "no"}});
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("4")));
    EXPECT_EQ(keysSent(), (QByteArrayList{"key-1", "key-1", "key-2", "key-3"}));
    // A name from the server is shown as it is written, never as markup.
    EXPECT_EQ(window.findChild<QLabel *>("movementItemName")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(TopToast::current() && shownTexts(TopToast::current()).join(' ').contains("no"));
    EXPECT_EQ(closings, 0);

    // The save before this one was refused too, so the accepted one goes under key-4 although the
    // quantity is still 4.
    backend.onJson("POST", kRetryMovements, 201, QJsonObject{});
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closings == 1; }, 5000));
    EXPECT_EQ(keysSent().constLast(), QByteArray("key-4"));
    // The id went into the body, never into a path.
    EXPECT_EQ(backend.requestsTo(kRetryMovements).constLast().json().value("productId").toString(),
              QStringLiteral("stk/1"));
}

TEST_F(MovementDialogRetryTest, AfterAThresholdFailureOnlyTheThresholdIsSentAgain)
{
    backend.onJson("POST", kRetryMovements, 201, QJsonObject{});
    const QString config = QStringLiteral("/api/v1/inventory/stock/config/stk/1");
    backend.onJson("PATCH", config, 503, QJsonObject{});
    dialog->setThresholdOpen(true);
    window.findChild<QLineEdit *>("movementThreshold")->setText(QStringLiteral("8"));
    // The movement is accepted with 201 and the threshold then fails with 503, so the dialog stays
    // open with half its work done. The second save sends the PATCH alone, which makes one POST
    // and two PATCH requests in all.
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("2")));
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(shownTexts(TopToast::current())
                        .join(' ')
                        .contains(t(tr::opsThresholdNotSaved).left(20)));
    backend.onJson("PATCH", config, 200, QJsonObject{});
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closings == 1; }, 5000));
    EXPECT_EQ(backend.countOf("POST", kRetryMovements), 1);
    EXPECT_EQ(backend.countOf("PATCH", config), 2);
    EXPECT_EQ(backend.requestsTo(config).constLast().body, QByteArray(R"({"reorderPoint":8.0})"));
}

TEST_F(MovementDialogRetryTest, AnAdjustmentSendsTheDifferenceAndACountOfNothingIsRefused)
{
    backend.onJson("POST", kRetryMovements, 201, QJsonObject{});
    dialog->selectKind(StockMovementType::adjustment);
    // A price is typed on purpose: the body expected below has no price field, so an adjustment
    // must leave it out.
    window.findChild<QLineEdit *>("movementPrice")->setText(QStringLiteral("9"));
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("0")));
    EXPECT_EQ(backend.countOf("POST", kRetryMovements), 0);
    // For an adjustment the field holds the counted stock, and the difference is sent: 7.1 counted
    // against 10.2 expected gives -3.1. In plain doubles the subtraction yields
    // -3.0999999999999996, which the comparison of raw bytes below would catch.
    ASSERT_NO_FATAL_FAILURE(save(QStringLiteral("7.1")));
    ASSERT_EQ(backend.countOf("POST", kRetryMovements), 1);
    EXPECT_EQ(
            backend.requestsTo(kRetryMovements).constLast().body,
            QByteArray(
                    R"({"productId":"stk/1","type":"ADJUSTMENT","quantity":-3.1,"countedQuantity":7.1,)"
                    R"("expectedStockQuantity":10.2,"occurredAt":")")
                    + InventoryService::utcText(QDateTime(QDate(2026, 3, 4), QTime(9, 15))).toUtf8()
                    + "\"}");
}
