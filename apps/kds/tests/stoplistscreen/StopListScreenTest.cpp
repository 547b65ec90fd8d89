/*
 * Drives the stop list screen with simulated keys and clicks against a running demo back end, then
 * asks that back end what it kept. A test calls open() first, which builds the window and waits
 * for the rows; the other helpers then reach rows through the screen pointer it sets. Sent edits
 * are counted from the back end's output, so one request can be told from two or none. Checks that
 * nothing more happens wait a moment before they look.
 */
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "core/stoplist/StopListService.h"
#include "ui/stoplist/StopListParts.h"
#include "ui/stoplist/StopListScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"
#include "ui/widgets/FloatingMessage.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::uikit;

using velmora::kds::ProductRow;
using velmora::kds::StopListScreen;

// The stop list screen in the display's window over the demo back end,
// signed in as the demo's cook; what the server keeps is read back from it.
namespace {

const QString kPlov = QStringLiteral("prd_plov");

class StopListScreenTest : public TempHomeTest
{
protected:
    // The back end starts first because its address goes into the options the services are built
    // from. The brand check and the login are asserted, so a test does not go on without a
    // session.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        demo = std::make_unique<DemoBackendProcess>();
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        velmora::kds::KdsServices::Options options;
        options.apiBase = demo->baseUrl();
        // Realtime points at loopback port 9 and not at the demo's address, so no test here may
        // rely on pushed events.
        options.realtimeOrigin = QStringLiteral("http://127.0.0.1:9");
        options.secureStore = std::make_unique<InMemorySecureStore>();
        services = std::make_unique<velmora::kds::KdsServices>(std::move(options));
        ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("velmora-demo")));
        ASSERT_TRUE(
                waitOrThrow(services->auth().login("kitchen@velmora-demo.test", "kitchen1234")));
        // The stop list alone is under test, so the board's controller is stopped before a screen
        // opens.
        services->controller().stop();
        // A second session, separate from the one the services hold. Server reads through it keep
        // working when a test replaces the services' access token.
        kitchenToken = demo->signIn(QStringLiteral("5555"));
    }
    // The order matters: the screen uses the stop list service, so the window goes first. Work it
    // left running may still use the services and the back end, so that is waited for, up to 10 s,
    // before either is released.
    void TearDown() override
    {
        window.reset();
        (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        services.reset();
        demo.reset();
        TempHomeTest::TearDown();
    }

    // Builds the window at the given size and returns once loading has ended, or after 10 s with a
    // failure recorded. It uses EXPECT because the ASSERT macros need a function returning void. A
    // second call would destroy the earlier window and the screen in it.
    StopListScreen &open(QSize size = QSize(1366, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new StopListScreen({.service = services->stopList(), .back = [this] { ++backs; }},
                                    window.get());
        screen->resize(size);
        applyThemeTo(velmora::kds::AppTheme::dark(), window.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }, 10000));
        return *screen;
    }
    // Looks the row up by id on every call, so a test need not keep a pointer across a reload.
    ProductRow &row(const QString &id = kPlov)
    {
        ProductRow *found = screen->rowOf(id);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Replaces the field's text: the selection makes the first key overwrite what is there, so
    // typing 0 over 3 gives 0 and not 30. An empty string produces no key events, hence the
    // Backspace for clearing.
    void type(const QString &text, const QString &id = kPlov)
    {
        QLineEdit *field = row(id).limitField();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // The limit the server keeps, as its stop list answers it.
    QJsonValue limitOnServer(const QString &id = kPlov)
    {
        const auto reply = demo->request("GET", "/menu/products/stop-list", {}, kitchenToken);
        for (const QJsonValue &entry : reply.body.toObject().value("data").toArray())
            if (entry.toObject().value("id").toString() == id)
                return entry.toObject().value("stopLimit");
        // Undefined says the product is not in the answer, while a listed product without a limit
        // gives null. QJsonValue compares the two as different, so a missing product cannot pass
        // for a cleared limit.
        return QJsonValue::Undefined;
    }
    // Asks the server again until the limit matches or 5 s pass. It returns at the first match, so
    // it says nothing about requests that arrive later; tests that care wait and check again.
    bool serverHolds(const QJsonValue &limit, const QString &id = kPlov)
    {
        return QTest::qWaitFor([&] { return limitOnServer(id) == limit; }, 5000);
    }
    // How many limit edits of `id` the server has answered (its request log).
    int patchesOf(const QString &id = kPlov)
    {
        // The space after the id ends the match there, so a longer id with the same beginning is
        // not counted. The output grows through the whole test, so callers compare with a count
        // taken earlier.
        return static_cast<int>(
                demo->output().count(("PATCH /api/v1/menu/products/" + id.toUtf8() + " ")));
    }
    QString floatingText()
    {
        velmora::kds::FloatingMessage *message = velmora::kds::FloatingMessage::current();
        return message ? message->text() : QString();
    }

    std::unique_ptr<DemoBackendProcess> demo;
    std::unique_ptr<velmora::kds::KdsServices> services;
    std::unique_ptr<QWidget> window;
    // Owned by window as its Qt parent; it must not be used after window.reset().
    StopListScreen *screen = nullptr;
    QString kitchenToken;
    int backs = 0;
};

// Types each case without pauses between the keys and expects a single request. For "two quick
// digits" the field is emptied, 1 and 2 follow, and one PATCH must leave 12 on the server and in
// the field.
TEST_F(StopListScreenTest, TypedLimitsGoOutOnceAfterThePause)
{
    open();
    struct Case
    {
        const char *name;
        QStringList keys; // typed one after the other, quickly
        // Null means the limit was cleared. Zero is a limit of its own, so the zero case must not
        // end up as null.
        QJsonValue onServer;
        QString field;
    };
    // Neighbouring cases expect different values (5, 12, 7, null, 0, null), so serverHolds()
    // cannot succeed on what the case before left behind. Keep that when adding a case.
    const Case cases[] = {
            {"one digit", {"5"}, 5, "5"},
            {"two quick digits", {"1", "2"}, 12, "12"},
            {"a leading zero", {"07"}, 7, "7"},
            {"letters clear", {"abc"}, QJsonValue::Null, ""},
            {"a zero", {"0"}, 0, "0"},
            {"an emptied field clears", {""}, QJsonValue::Null, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = patchesOf();
        QLineEdit *field = row().limitField();
        // Emptying the field is an edit in itself. In the last case it is the only one, since its
        // empty key string sends nothing; in the others it must merge with the keys that follow.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QString &keys : c.keys)
            QTest::keyClicks(field, keys);
        ASSERT_TRUE(serverHolds(c.onServer));
        // serverHolds() returns as soon as the value is there; this gives a surplus request time
        // to be logged before the count.
        QTest::qWait(100);
        EXPECT_EQ(patchesOf(), before + 1);
        EXPECT_EQ(row().limitField()->text(), c.field);
    }
}

TEST_F(StopListScreenTest, AZeroShowsStoppedBeforeTheAnswerAndRefusalsTurnTheRowBack)
{
    open();
    type("3");
    // flush() acts on the typed edit at once instead of waiting out the pause.
    ASSERT_TRUE(row().flush());
    ASSERT_TRUE(serverHolds(3));

    type("0");
    ASSERT_TRUE(row().flush());
    // Red at once, before the server could answer.
    EXPECT_TRUE(row().showsStopped());
    ASSERT_TRUE(serverHolds(0));
    EXPECT_TRUE(row().showsStopped());

    // The server refuses a negative limit: the row shows 0 again.
    type("-3");
    ASSERT_TRUE(row().flush());
    // The row takes the typed value before the answer comes, so -3 shows for a moment. This check
    // must stay directly after flush(): once events run, the refusal may already have restored 0.
    EXPECT_EQ(row().product().stopLimit, -3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return row().product().stopLimit == 0; }, 5000));
    EXPECT_EQ(row().limitField()->text(), "0");
    EXPECT_TRUE(floatingText().startsWith("Limit yenilənmədi: ")) << floatingText().toStdString();

    // Beyond 32 bits: refused on the screen, nothing sent.
    const int before = patchesOf();
    // 4294967296 is 2^32, whose low 32 bits are all zero. Cut to 32 bits it would turn into a
    // valid limit of 0 and the field would look the same, so the message and the unchanged request
    // count are what prove the refusal.
    type("4294967296");
    ASSERT_TRUE(row().flush());
    EXPECT_EQ(row().limitField()->text(), "0");
    EXPECT_EQ(floatingText(), "Limit yenilənmədi");
    QTest::qWait(200);
    EXPECT_EQ(patchesOf(), before);

    // A waiter's session: the server's 403 turns the row back, with its message.
    waitOrThrow(services->secureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo->signIn(QStringLiteral("4444"))));
    type("9");
    ASSERT_TRUE(row().flush());
    ASSERT_TRUE(QTest::qWaitFor([this] { return row().product().stopLimit == 0; }, 5000));
    EXPECT_TRUE(floatingText().startsWith("Limit yenilənmədi: ")) << floatingText().toStdString();
    // The prefix check alone would pass with nothing after the colon; this one demands the
    // server's own text.
    EXPECT_GT(floatingText().size(), QStringLiteral("Limit yenilənmədi: ").size());
    EXPECT_EQ(limitOnServer(), 0);
}

TEST_F(StopListScreenTest, ClearingAnEmptyLimitStillSends)
{
    open();
    ASSERT_FALSE(row().product().stopLimit.has_value());
    const int before = patchesOf();
    row().clearButton()->click();
    // The limit is null before and after, so only the request count can show that the click was
    // sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return patchesOf() == before + 1; }, 5000));
    EXPECT_TRUE(limitOnServer().isNull());
}

TEST_F(StopListScreenTest, AnotherDisplaysZeroShowsOnRefresh)
{
    open();
    // An empty optional also differs from 0, so this holds for a product without a limit. It makes
    // sure the zero seen later came from the other display.
    ASSERT_NE(row().product().stopLimit, 0);
    const auto other = demo->request("PATCH", "/menu/products/" + kPlov,
                                     QJsonObject{{"stopLimit", 0}}, kitchenToken);
    ASSERT_EQ(other.status, 200);
    qobject_cast<QToolButton *>(screen->refreshButton())->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return row().product().stopLimit == 0; }, 5000));
    EXPECT_TRUE(row().showsStopped());
    EXPECT_EQ(row().limitField()->text(), "0");
}

TEST_F(StopListScreenTest, QuickEditsAndLeavingEarlyLeaveTheServerAtTheLastValue)
{
    open();
    type("7");
    ASSERT_TRUE(row().flush());
    type("8");
    ASSERT_TRUE(row().flush());
    ASSERT_TRUE(serverHolds(8));
    // The second edit went out without waiting for the first one's answer. If the 7 were applied
    // late, it would overwrite the 8 in this time.
    QTest::qWait(200);
    EXPECT_EQ(limitOnServer(), 8);

    // Back before the pause is over: the edit still goes out.
    type("4");
    // Proves the pause is still running; had the edit already gone out, closing the window would
    // show nothing.
    ASSERT_TRUE(row().pendingEdit().has_value());
    // Destroys the screen and its rows, so the result can only be read from the server.
    window.reset();
    EXPECT_TRUE(serverHolds(4));
}

TEST_F(StopListScreenTest, TilesNarrowByCategoryAndTheSelectedOneAgainShowsAll)
{
    open();
    const qsizetype all = screen->rows().size();
    ASSERT_GT(all, 4);
    QPushButton *salads = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->categoriesPanel()->tiles().isEmpty(); }));
    for (QPushButton *tile : screen->categoriesPanel()->tiles())
        if (tile->property("categoryId").toString() == "cat_salads")
            salads = tile;
    ASSERT_NE(salads, nullptr);
    salads->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rows().size() < all; }));
    for (ProductRow *r : screen->rows())
        EXPECT_EQ(r->product().categoryName, "Salatlar");
    // The tile belongs to the categories panel; the left panel must follow the same choice.
    EXPECT_EQ(screen->leftPanel()->categories()->selected(), "cat_salads");

    // The selected tile (a new one, drawn for the choice) tapped again.
    for (QPushButton *tile : screen->categoriesPanel()->tiles())
        if (tile->property("categoryId").toString() == "cat_salads")
            tile->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rows().size() == all; }));
    EXPECT_FALSE(screen->leftPanel()->categories()->selected().has_value());

    // Narrow: only the left panel.
    EXPECT_TRUE(screen->categoriesPanel()->isVisible());
    // No layout ties the screen to the window, so both are resized, as in open().
    window->resize(880, 800);
    screen->resize(880, 800);
    EXPECT_FALSE(screen->categoriesPanel()->isVisible());
    EXPECT_TRUE(screen->leftPanel()->categories()->isVisible());
}

} // namespace
