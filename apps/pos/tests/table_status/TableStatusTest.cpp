// Setting a stuck table's status by hand, against the demo back end: the
// service (each word, refusals leaving the row alone, ids that must stay one
// path segment, one change per table at a time) and the screen on the real
// widgets (order, labels, the question, the spinner, the toasts).
#include "fixtures/DemoSync.h"
#include "fixtures/DialogOnScreen.h"

#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/TableStatusOverride.h"
#include "theme/AppTheme.h"
#include "features/tables/TableStatusScreen.h"
#include "platform/i18n/keys/tstat.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// One demo back end and one terminal with its own database file for each test. start() has to come
// first, since it creates the terminal and the service that the other helpers use; openScreen()
// comes after it and before the helpers that read rows.
class TableStatusDemo : public ::testing::Test
{
protected:
    // The PIN decides who is signed in and so what the server allows: 4444 is the waiter whose
    // change is refused.
    void start(const QString &pin)
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        terminal = std::make_unique<DemoSync>(demo.baseUrl(), demo.signIn(pin),
                                              dir.filePath("velmora.sqlite"));
        // Fills the new database from the server. Without this pull there would be no
        // "tbl_salon_1" to change or to show.
        waitOrThrow(terminal->service->pullMasterData());
        service = std::make_unique<TableStatusOverride>(terminal->api, terminal->db);
    }
    void TearDown() override
    {
        // The reverse of the order of creation: the screen is built on the service and the
        // database, and the service on the terminal's api and database.
        screen.reset();
        service.reset();
        terminal.reset();
    }

    // A table only this terminal knows (the server answers 404 for it).
    void addLocalTable(const QString &id, const QString &number, const QString &status)
    {
        // Written straight into the local database, past the server. A later pull removes such a
        // row again, so it has to be added after the last pull that comes before its use.
        waitOrThrow(terminal->db.restaurantTables().insert(RestaurantTablesCompanion{
                .id = id, .tenantId = QStringLiteral("t"), .number = number, .status = status}));
    }

    QString storedStatus(const QString &id)
    {
        AppDatabase &db = terminal->db;
        const auto row = waitOrThrow(
                db.restaurantTables().getSingleOrNull(db.restaurantTables().col("id").eq(id)));
        return row ? row->status() : QStringLiteral("<none>");
    }

    QString storedNumber(const QString &id)
    {
        AppDatabase &db = terminal->db;
        const auto row = waitOrThrow(
                db.restaurantTables().getSingleOrNull(db.restaurantTables().col("id").eq(id)));
        return row ? row->number() : QString();
    }

    // Pulls first, so the row then holds the server's word and not just what this terminal wrote.
    // The pull also drops rows added by addLocalTable().
    QString pulledStatus(const QString &id)
    {
        waitOrThrow(terminal->service->pullMasterData());
        return storedStatus(id);
    }

    void openScreen()
    {
        screen = std::make_unique<TableStatusScreen>(
                TableStatusSources{.service = *service, .db = terminal->db, .back = {}});
        screen->resize(1366, 768);
        screen->show();
        // The rows appear some time after show(), so the helper waits for a table that the pull in
        // start() brought.
        ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf("tbl_salon_1") != nullptr; }, 10000));
    }

    QWidget *rowOf(const QString &id) const
    {
        return screen->findChild<QWidget *>(QStringLiteral("tableStatusRow_") + id);
    }

    // Returns an empty text while the row is missing, so it can be called again and again inside a
    // wait.
    QString currentTextOf(const QString &id) const
    {
        QWidget *row = rowOf(id);
        return row ? row->findChild<DataLabel *>(QStringLiteral("tableStatusCurrent"))->text()
                   : QString();
    }

    // Picks `word` in the row's menu, as a tap on the menu's entry does.
    void pick(const QString &id, const QString &word)
    {
        QWidget *row = rowOf(id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        auto *button = row->findChild<QToolButton *>(QStringLiteral("tableStatusMenu"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), t(tr::tstatChangeTooltip));
        // The action is named after the status word itself, not its translated label, so the
        // lookup works in any language.
        auto *action =
                button->menu()->findChild<QAction *>(QStringLiteral("tableStatusPick_") + word);
        ASSERT_NE(action, nullptr);
        // Triggers the action without opening the menu, so no popup is left waiting for input.
        action->trigger();
    }

    // Waits for the question and presses the named button, "tableStatusYes" or "tableStatusNo".
    void answer(const QString &buttonName)
    {
        AppDialog *question = dialogOnScreen(5000, QStringLiteral("tableStatusConfirm"));
        ASSERT_NE(question, nullptr);
        question->findChild<QPushButton *>(buttonName)->click();
    }

    // Joins the texts of all labels in the toast with "|", or gives an empty text when no toast is
    // up. A check for one message therefore uses contains() or startsWith(), not equality.
    QString toastText() const
    {
        QWidget *toast = TopToast::current();
        if (!toast)
            return {};
        QStringList texts;
        for (auto *label : toast->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }

    DemoBackendProcess demo;
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
    std::unique_ptr<TableStatusOverride> service;
    std::unique_ptr<TableStatusScreen> screen;
};

TEST_F(TableStatusDemo, EachWordReachesTheServerThenTheRowAndRefusalsChangeNothing)
{
    start(QStringLiteral("3333"));
    for (const QString &word : TableStatusOverride::statusWords()) {
        const Result<> result = waitOrThrow(service->change("tbl_salon_1", word));
        ASSERT_TRUE(result) << result.failure().message.toStdString();
        // Has to come before the pull on the next line, which would write the server's word into
        // the row and hide a change that was never stored here.
        EXPECT_EQ(storedStatus("tbl_salon_1"), word);
        EXPECT_EQ(pulledStatus("tbl_salon_1"), word) << "the server holds it too";
    }

    // Added after the loop, because its pulls would have removed both rows before they were used.
    addLocalTable(QStringLiteral("a/b"), QStringLiteral("7"), QStringLiteral("OCCUPIED"));
    addLocalTable(QStringLiteral("tbl_local"), QStringLiteral("8"), QStringLiteral("OCCUPIED"));
    struct Case
    {
        const char *name;
        QString id;
        QString word;
        FailureKind kind;
    };
    const Case cases[] = {
            {"a word the server does not know is not sent", "tbl_salon_1", "free",
             FailureKind::refused},
            {"a table the server does not have (404)", "tbl_local", "FREE", FailureKind::refused},
            {"an id holding a slash stays one segment (404, not another route)", "a/b", "FREE",
             FailureKind::refused},
            {"an id that cannot be a segment sends nothing", "..", "FREE", FailureKind::refused},
    };
    for (const Case &c : cases) {
        const QString before = storedStatus(c.id);
        const Result<> result = waitOrThrow(service->change(c.id, c.word));
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.failure().kind, c.kind) << c.name;
        EXPECT_EQ(storedStatus(c.id), before) << c.name;
    }
    // "a/b" has to arrive as a%2Fb. With a bare slash the path would have one more segment and
    // name another route, and the refusal alone would not show the difference.
    EXPECT_TRUE(demo.output().contains("PATCH /api/v1/tables/a%2Fb/status 404"))
            << "the slash travelled encoded";
}

TEST_F(TableStatusDemo, AWaitersChangeIsRefusedByTheServerAndTheRowStays)
{
    start(QStringLiteral("4444"));
    const QString before = storedStatus("tbl_salon_1");
    const Result<> result = waitOrThrow(service->change("tbl_salon_1", "CLEANING"));
    ASSERT_FALSE(result);
    // The same kind as for a table the server does not have, so a caller cannot tell the two apart
    // by kind alone.
    EXPECT_EQ(result.failure().kind, FailureKind::refused);
    EXPECT_EQ(storedStatus("tbl_salon_1"), before);
}

TEST_F(TableStatusDemo, TheScreenListsByNumberAsTextAndChangesATableAfterTheQuestion)
{
    start(QStringLiteral("1111"));
    addLocalTable(QStringLiteral("tbl_x2"), QStringLiteral("2"), QStringLiteral("FREE"));
    addLocalTable(QStringLiteral("tbl_x10"), QStringLiteral("10"), QStringLiteral("BROKEN"));
    openScreen();

    // "10" before "2", inactive rows listed too, an unknown word shown as it is.
    QStringList order;
    // Only the two rows added above are collected, so the demo's own tables cannot disturb the
    // expected order.
    for (QWidget *row : screen->findChildren<QWidget *>())
        if (row->objectName().startsWith(QLatin1String("tableStatusRow_tbl_x")))
            order << row->objectName();
    EXPECT_EQ(order, QStringList({"tableStatusRow_tbl_x10", "tableStatusRow_tbl_x2"}));
    EXPECT_EQ(currentTextOf("tbl_x10"), t(tr::tstatCurrent).arg(QStringLiteral("BROKEN")));
    // A word outside the known ones still gets a colour, the one for unknown.
    EXPECT_EQ(TableStatusScreen::statusColor("BROKEN"), AppTheme::color(Semantic::unknown));

    // The word it has already: no question, nothing sent.
    const QString current = storedStatus("tbl_salon_1");
    pick("tbl_salon_1", current);
    // Here null is the expected result: the short wait gives a question time to appear and finds
    // none.
    EXPECT_EQ(dialogOnScreen(300, QStringLiteral("tableStatusConfirm")), nullptr);

    // Cancelled: nothing changes.
    const QString other = current == QLatin1String("RESERVED") ? QStringLiteral("CLEANING")
                                                               : QStringLiteral("RESERVED");
    pick("tbl_salon_1", other);
    answer(QStringLiteral("tableStatusNo"));
    EXPECT_TRUE(screen->inFlight().isEmpty());
    // Asks the server and not just the local row, which shows that cancelling sent nothing.
    EXPECT_EQ(pulledStatus("tbl_salon_1"), current);

    // Confirmed: the row follows the store, the toast names the table.
    pick("tbl_salon_1", other);
    answer(QStringLiteral("tableStatusYes"));
    // The new word travels to the server, into the database and from there to the screen, so the
    // label is polled.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return currentTextOf("tbl_salon_1")
                        == t(tr::tstatCurrent).arg(TableStatusScreen::statusLabel(other));
            },
            10000));
    EXPECT_TRUE(screen->inFlight().isEmpty());
    EXPECT_TRUE(toastText().contains(
            t(tr::tstatDone)
                    .arg(storedNumber("tbl_salon_1"), TableStatusScreen::statusLabel(other))))
            << toastText().toStdString();
    EXPECT_EQ(pulledStatus("tbl_salon_1"), other);

    // A table the server does not have (the pulls above removed the earlier
    // local ones): the red toast with the reason, row unchanged.
    addLocalTable(QStringLiteral("tbl_x2"), QStringLiteral("2"), QStringLiteral("FREE"));
    // The screen is already open; the new row has to appear through the database without opening
    // it again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf("tbl_x2") != nullptr; }, 10000));
    pick("tbl_x2", QStringLiteral("CLEANING"));
    answer(QStringLiteral("tableStatusYes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith(t(tr::tstatErrorPrefix)); },
                                10000));
    // The reason from the server is kept short: at most 80 characters may follow the prefix.
    EXPECT_LE(toastText().size(), t(tr::tstatErrorPrefix).size() + 80);
    EXPECT_EQ(currentTextOf("tbl_x2"), t(tr::tstatCurrent).arg(t(tr::tstatFree)));
    // Polled instead of read at once, so the table may leave the in-flight set shortly after the
    // toast appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->inFlight().isEmpty(); }, 5000));
}

} // namespace
