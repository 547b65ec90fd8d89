/*
 * Turns fixture orders back into server JSON and hands them to the fake server, so the real screen
 * loads them by its own path before it is grabbed into PNG files. One screen serves all three
 * sizes. Each pass empties the server and reloads, fills it and reloads again, then adds a refused
 * change and an open removal question, so each picture builds on the state before it. The checks
 * cover that each state was reached and each file saved, not how the pictures look.
 */
#include "CardFixture.h"
#include "ScreenFixture.h"

#include "TestPaths.h"

#include "uikit/AppDialog.h"
#include "fixtures/OrderWords.h"

#include <QDir>
#include <QJsonArray>

namespace {

// An order as the server's list gives it.
QJsonObject toServerJson(const velmora::kds::KdsOrder &o)
{
    QJsonArray items;
    for (const velmora::kds::KdsOrderItem &item : o.items) {
        // An item without a kitchen goes to "kitchen", one of the two ids in the kitchen list the
        // test registers below.
        QJsonObject line{{"productName", item.productName},
                         {"quantity", item.quantity},
                         {"status", item.status},
                         {"kitchenId", item.kitchenId.value_or(QStringLiteral("kitchen"))},
                         {"modifiers", QJsonArray::fromStringList(item.modifiers)}};
        // Optional fields are left out when unset, not sent as null or as empty text.
        if (item.categoryName)
            line.insert("categoryName", *item.categoryName);
        if (item.notes)
            line.insert("notes", *item.notes);
        items.append(line);
    }
    // The time goes out in UTC with its milliseconds, so the instant stays the same whatever zone
    // the machine is in.
    QJsonObject json{{"id", o.id},
                     {"orderNumber", o.orderNumber},
                     {"status", statusWord(o.status)},
                     {"orderType", typeWord(o.orderType)},
                     {"openedAt", o.openedAt.toUTC().toString(Qt::ISODateWithMs)},
                     {"items", items}};
    if (o.tableNumber)
        json.insert("table", QJsonObject{{"id", "t"}, {"number", *o.tableNumber}});
    if (o.waiterName)
        json.insert("waiterName", *o.waiterName);
    if (o.notes)
        json.insert("notes", *o.notes);
    if (o.guestCount)
        json.insert("guestCount", *o.guestCount);
    return json;
}

} // namespace

// Pictures of the board for a person to look at, in the build's test output:
// every kind of card, the empty board, the error strip and the removal question,
// at three window sizes.
TEST_F(ScreenTest, RendersTheBoardAtThreeWindowSizes)
{
    const QString folder = testOutputDir() + QStringLiteral("/kds-board");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Registered before sign-in, so the answer is in place when the kitchens are asked for.
    backend.onJson("GET", "/api/v1/menu/kitchens", 200,
                   QJsonObject{{"data",
                                QJsonArray{QJsonObject{{"id", "kitchen"}, {"name", "Isti"}},
                                           QJsonObject{{"id", "bar"}, {"name", "Bar"}}}}});
    // The screen's clock reads this variable; with it fixed, the times on the cards don't depend
    // on when the test runs.
    now = cardfixture::kNow;
    const QSize sizes[] = {{1366, 800}, {1024, 600}, {1920, 1080}};
    makeScreen(sizes[0]);
    signIn();
    auto save = [&](const QString &name) {
        QCoreApplication::processEvents();
        // The name carries the window's actual size, for example "board-1024x600.png", so the
        // three passes don't overwrite each other.
        const QString path = folder
                + QStringLiteral("/%1-%2x%3.png")
                          .arg(name)
                          .arg(window->width())
                          .arg(window->height());
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    };
    for (const QSize &size : sizes) {
        SCOPED_TRACE(size.width());
        // The orders of the size before are still on the server and the board; both must go before
        // the empty picture.
        server.clear();
        reload();
        window->resize(size);
        screen->resize(size);
        save(QStringLiteral("empty"));

        for (const velmora::kds::KdsOrder &o : cardfixture::everyKind())
            serverHas(toServerJson(o));
        reload();
        // Also undoes the lost connection that the pass before set for its error picture.
        emit services->realtime().connectionChanged(true);
        ASSERT_EQ(screen->grid()->cards().size(), cardfixture::everyKind().size());
        save(QStringLiteral("board"));

        // A refused change leaves its text in the strip under the bar.
        const velmora::kds::KdsOrder first = board().state().orders.value(0);
        // The refusal is tied to this order's id and must be set before advance() sends the
        // change.
        backend.onJson("PATCH", QStringLiteral("/api/v1/orders/%1/status").arg(first.id), 409,
                       QJsonObject{{"message", "Sifariş artıq bağlanıb"}});
        waitOrThrow(board().advance(first));
        settle();
        ASSERT_TRUE(screen->errorBanner()->isVisible());
        emit services->realtime().connectionChanged(false);
        save(QStringLiteral("error"));

        QTest::mouseClick(screen->grid()->cards().value(1)->footer()->removeButton(),
                          Qt::LeftButton);
        ASSERT_TRUE(screen->removalDialog());
        // The dialog fades in; the picture is taken once it stands.
        QTest::qWait(450);
        save(QStringLiteral("removal"));
        // The question must be gone before the next size, or it would still stand over the empty
        // board.
        screen->removalDialog()->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->removalDialog(); }));
    }
}
