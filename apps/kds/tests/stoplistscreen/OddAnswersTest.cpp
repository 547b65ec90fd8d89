/*
 * Opens the stop list screen over the fake back end and checks what a user would see when answers
 * are oddly shaped, late or failing. The fixture registers categories and kitchens, each test
 * supplies the products, and open() returns once loading has ended. From there the tests reload
 * with a new answer or edit a row, then read the rows, the panel message and the recorded
 * requests. The last test saves pictures of several states.
 */
#include "core/stoplist/StopListService.h"
#include "ui/stoplist/StopListParts.h"
#include "ui/stoplist/StopListScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"
#include "ui/widgets/FloatingMessage.h"

#include "TestPaths.h"
#include "fixtures/KdsServicesFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace velmora::uikit;

// The stop list screen over answers the demo back end never gives.
namespace {

// The kitchen is a plain string here, so passing {} sends an empty or null text, not a missing
// key.
QJsonObject stopEntry(const QString &id, const QString &name, const QJsonValue &limit,
                      const QString &kitchen = QStringLiteral("Mətbəx"))
{
    return {{"id", id},
            {"name", name},
            {"categoryName", "İsti yeməklər"},
            {"kitchenName", kitchen},
            {"stopLimit", limit}};
}

class OddAnswersTest : public KdsServicesTest
{
protected:
    void SetUp() override
    {
        KdsServicesTest::SetUp();
        // Registered before a test can open the screen, so its choices have answers ready and only
        // the products need setting up.
        backend.onJson("GET", path("/menu/categories"), 200,
                       QJsonObject{{"data",
                                    QJsonArray{QJsonObject{{"id", "c1"}, {"name", "İsti yeməklər"}},
                                               QJsonObject{{"id", "c2"}, {"name", "Salatlar"}},
                                               QJsonObject{{"id", "c3"}, {"name", "İçkilər"}},
                                               QJsonObject{{"id", "c4"}, {"name", "Desertlər"}}}}});
        backend.onJson("GET", path("/menu/kitchens"), 200,
                       QJsonArray{QJsonObject{{"id", "kitchen"}, {"name", "Mətbəx"}}});
    }
    void TearDown() override
    {
        // The screen was given a reference to the stop list service, so it has to be gone before
        // the base class destroys the services.
        window.reset();
        KdsServicesTest::TearDown();
    }
    void answerProducts(const QJsonValue &answer)
    {
        backend.onJson("GET", path("/menu/products/stop-list"), 200, answer);
    }
    // The screen has no layout in the window, so both get the same size by hand. A failed wait is
    // recorded with EXPECT, and the screen is still returned.
    velmora::kds::StopListScreen &open(QSize size = QSize(1366, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new velmora::kds::StopListScreen({.service = services->stopList()}, window.get());
        screen->resize(size);
        applyThemeTo(velmora::kds::AppTheme::dark(), window.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }, 5000));
        // Lets the event loop run a little longer, so work queued at the end of loading is done
        // before a test looks at the widgets.
        QTest::qWait(50);
        return *screen;
    }
    void reloadAndWait()
    {
        screen->reload();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }, 5000));
    }
    // Reads the text in the fields, not the products behind them, so it shows what the user sees.
    // A product with no limit gives an empty string.
    QStringList shownLimits()
    {
        QStringList limits;
        for (velmora::kds::ProductRow *row : screen->rows())
            limits.append(row->limitField()->text());
        return limits;
    }
    QString listMessage() { return screen->leftPanel()->message()->text(); }

    std::unique_ptr<QWidget> window;
    velmora::kds::StopListScreen *screen = nullptr;
};

TEST_F(OddAnswersTest, ListsAreReadFromItemsAndFractionsAreCut)
{
    answerProducts(QJsonObject{{"data", QJsonValue::Null},
                               {"items",
                                QJsonArray{stopEntry("p1", "Plov", 3.7),
                                           stopEntry("p2", "Dolma", QJsonValue::Null, {})}}});
    open();
    // 3.7 is cut to 3 and the null limit leaves its field empty. The next check makes sure the
    // product itself holds 3 too, not just the text.
    EXPECT_EQ(shownLimits(), (QStringList{"3", ""}));
    EXPECT_EQ(screen->rows().at(0)->product().stopLimit, 3);

    // A "data" that is no list: the error over the products kept.
    answerProducts(QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    reloadAndWait();
    EXPECT_EQ(screen->leftPanel()->area()->currentIndex(), 1);
    EXPECT_EQ(listMessage(), "Xəta: Exception: Server cavabı düzgün deyil");
    // The message page takes the place of the rows, but the two products from the last good load
    // are still held by the screen.
    EXPECT_EQ(screen->products().size(), 2);

    answerProducts(QJsonArray{});
    reloadAndWait();
    // An empty list is a good answer, so the text says nothing was found and the earlier error is
    // gone.
    EXPECT_EQ(listMessage(), "Məhsul tapılmadı");
}

TEST_F(OddAnswersTest, AnOlderLoadAnsweredLastIsNotShown)
{
    // The first load gets its own answer, before the counting handler is installed, so the count
    // below starts with the first reload.
    answerProducts(QJsonArray{stopEntry("p0", "Başlanğıc", 1)});
    open();
    int asked = 0;
    backend.on("GET", path("/menu/products/stop-list"), [&asked](const RecordedRequest &) {
        FakeResponse answer = FakeResponse::json(
                200, QJsonArray{stopEntry(asked == 0 ? "old" : "new", "Plov", 1)});
        answer.held = asked++ == 0;
        return answer;
    });
    // Not reloadAndWait(), because this load's answer is held and waiting for it here would run
    // into the timeout.
    screen->reload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 5000));
    reloadAndWait();
    backend.releaseHeld();
    // There is no visible change to wait for when a late answer is dropped, so the test gives it
    // time to arrive and then checks that nothing moved.
    QTest::qWait(300);
    ASSERT_EQ(screen->rows().size(), 1);
    EXPECT_EQ(screen->rows().first()->product().id, "new");
}

TEST_F(OddAnswersTest, HostileIdsAreOneSegmentOrNeverSent)
{
    // The first id can be sent once it is encoded. The second cannot be a path segment at all, so
    // its edit must end without a request.
    answerProducts(QJsonArray{stopEntry("a/b?c#%", "Plov", 2), stopEntry("..", "Dolma", 2)});
    backend.onJson("PATCH", path("/menu/products/a/b?c#%"), 200, QJsonObject{});
    open();
    backend.clearRequests();
    for (velmora::kds::ProductRow *row : screen->rows()) {
        row->limitField()->setText("5");
        // QLineEdit sends textEdited only for typing, not for setText, so it is raised by hand to
        // make the row take this as a user's edit.
        emit row->limitField()->textEdited("5");
        // Sends the pending edit now rather than leaving the test to wait for the row to do so by
        // itself.
        ASSERT_TRUE(row->flush());
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->rows().at(1)->product().stopLimit == 2; },
                                5000));
    QTest::qWait(200);
    // One request for two edits: the pause above leaves time for an unwanted second one to show
    // up. The row with ".." still holds its loaded limit of 2, while the other one has moved to 5.
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().encodedPath, path("/menu/products/a%2Fb%3Fc%23%25"));
    EXPECT_EQ(backend.requests().first().json(), (QJsonObject{{"stopLimit", 5}}));
    EXPECT_EQ(screen->rows().at(0)->product().stopLimit, 5);
}

// Pictures for a person to look at, in the build's test output.
TEST_F(OddAnswersTest, RendersTheStopList)
{
    const QString folder = testOutputDir() + QStringLiteral("/kds-stoplist");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The size is read from the window at the time of the call, so the names follow a resize:
    // "tiles-zero-limit-1366x800.png" first, "narrow-880x800.png" at the end.
    const auto save = [&](const QString &name) {
        QTest::qWait(50);
        const QString file = folder
                + QStringLiteral("/%1-%2x%3.png")
                          .arg(name)
                          .arg(window->width())
                          .arg(window->height());
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    };
    answerProducts(QJsonArray{stopEntry("p1", "Şah plov", 0), stopEntry("p2", "Yarpaq dolması", 12),
                              stopEntry("p3", "Lülə kabab", QJsonValue::Null),
                              stopEntry("p4", "Çay (armudu stəkan)", 40, "Bar"),
                              stopEntry("p5", "Paxlava", QJsonValue::Null, "Qənnadı")});
    open();
    ASSERT_EQ(screen->rows().size(), 5);
    // A limit of 0 means stopped. It is not the same as a null limit, which two other products in
    // this list have.
    EXPECT_TRUE(screen->rows().first()->showsStopped());
    EXPECT_EQ(screen->categoriesPanel()->tiles().size(), 4);
    save(QStringLiteral("tiles-zero-limit"));

    backend.onJson("GET", path("/menu/products/stop-list"), 500,
                   QJsonObject{{"message", "Server xətası"}});
    reloadAndWait();
    EXPECT_TRUE(listMessage().startsWith("Xəta: "));
    save(QStringLiteral("error"));

    answerProducts(
            QJsonArray{stopEntry("p1", "Şah plov", 0), stopEntry("p2", "Yarpaq dolması", 12)});
    // The screen does not follow its window by itself, so both are resized. At 880 pixels wide the
    // categories panel has to be hidden, which is checked before the picture is taken.
    window->resize(880, 800);
    screen->resize(880, 800);
    reloadAndWait();
    EXPECT_FALSE(screen->categoriesPanel()->isVisible());
    save(QStringLiteral("narrow"));
}

} // namespace
