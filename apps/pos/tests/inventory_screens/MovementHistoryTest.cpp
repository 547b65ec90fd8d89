// The movement history on the real widgets against a fake server: sign and
// colour per type, the tile's lines, days in the terminal's time zone, today
// and yesterday as the clock passes midnight, and each filter loading its own
// type through the shared movement lists.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/PullDrag.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryLists.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/RecipeService.h"
#include "platform/storage/AppSecureStorage.h"
#include "theme/AppTheme.h"
#include "features/inventory/MovementHistoryScreen.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PullToReload.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ctime>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

const QString kHistoryMovements = QStringLiteral("/api/v1/inventory/stock/movements");
// U+2212, the true minus sign. A tile that used the ASCII hyphen would fail the comparisons built
// from this.
const QString kMinus = QStringLiteral("\u2212");

// The process's time zone for one test, as the terminal would be set.
class HistoryZone
{
public:
    explicit HistoryZone(const char *zone)
        : m_old(qgetenv("TZ"))
    {
        // Changing the variable alone is not enough: tzset() makes the C library read TZ again,
        // here and when the old value is put back.
        qputenv("TZ", zone);
        tzset();
    }
    ~HistoryZone()
    {
        // An empty old value is taken as not set. Writing back an empty TZ would select UTC on
        // common C libraries instead of the system's own zone.
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

QJsonObject movementJson(const QString &id, const char *type, double quantity,
                         const char *createdAt, const QJsonObject &more = {})
{
    QJsonObject json{{"id", id},
                     {"productId", "stk_1"},
                     {"type", type},
                     {"quantity", quantity},
                     {"createdAt", createdAt},
                     {"product", QJsonObject{{"name", "Şəkər"}, {"unit", "kq"}}}};
    // insert() replaces a value already there, so a test can both add fields such as occurredAt
    // and override the defaults above.
    for (auto field = more.begin(); field != more.end(); ++field)
        json.insert(field.key(), field.value());
    return json;
}

// Going through fromJson lets the tile tests start from the same shape of JSON that the fake
// server sends.
StockMovement movementOf(const QJsonObject &json)
{
    return StockMovement::fromJson(json);
}

class MovementHistoryTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<InventoryService>(*api, [] { return true; });
        recipes = std::make_unique<RecipeService>(*api, [] { return true; });
        // The lists get functions rather than the services themselves, so the service is looked up
        // through the fixture at the time of each call. Both must therefore exist for as long as
        // the lists may ask for them.
        lists = std::make_unique<InventoryProviders>(
                [this]() -> InventoryService & { return *service; },
                [this]() -> RecipeService & { return *recipes; });
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // The window is the screen's parent, but as a member of the fixture it outlives TearDown.
        // The screen is deleted here first because its callbacks reach into the lists; the rest
        // then goes in the reverse order of SetUp. If no screen was opened, the pointer is null
        // and the delete does nothing.
        delete screen;
        lists.reset();
        recipes.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // The movements the server lists: all of them, or those of the asked type.
    void serve(const QJsonArray &all)
    {
        // The array is captured by value, so the handler may outlive the caller's list. A request
        // without a type gets every movement; with type=WASTE it gets only those whose type is
        // WASTE, in the order given, and possibly an empty list with status 200.
        backend.on("GET", kHistoryMovements, [all](const RecordedRequest &request) {
            const QString type = request.query.queryItemValue(QStringLiteral("type"));
            QJsonArray shown;
            for (const QJsonValue &movement : all)
                if (type.isEmpty() || movement.toObject().value("type").toString() == type)
                    shown.append(movement);
            return FakeResponse::json(200, QJsonObject{{"data", shown}});
        });
    }

    // The fixture tracks one screen at a time, so a test that opens a second one deletes the first
    // beforehand. The callbacks read the fixture when called: assigning clock later changes what
    // the screen takes for now, without building it again.
    MovementHistoryScreen *open()
    {
        screen = new MovementHistoryScreen(
                MovementHistorySources{.movements =
                                               [this](const MovementsQuery &query) {
                                                   return lists->movements(query);
                                               },
                                       .reloadAll = [this] { lists->invalidateMovements(); },
                                       .now = [this] { return clock; },
                                       .back = [this] { ++backs; }},
                &window);
        screen->resize(window.size());
        screen->show();
        return screen;
    }

    // Both parts are needed: a visible list may still be without rows, and rows may be loaded
    // while the list is not shown.
    bool showsList() const { return screen->list()->isVisible() && screen->model().rowCount() > 0; }

    // Each row as read: a day's header, or "title|quantity|time" of a tile.
    QStringList rowsShown() const
    {
        QStringList rows;
        for (int row = 0; row < screen->model().rowCount(); ++row) {
            const MovementHistoryModel::Row entry = screen->model().row(row);
            if (entry.kind == MovementHistoryModel::Row::Kind::day) {
                rows << screen->headerText(row);
                continue;
            }
            // entry.index points into movements(), where day headers have no place, so it can't be
            // replaced by the row number: the first tile stands at row 1, below its header.
            const MovementHistoryScreen::TileTexts texts =
                    MovementHistoryScreen::tileTexts(screen->model().movements().at(entry.index));
            rows << QStringLiteral("%1|%2|%3").arg(texts.title, texts.quantity, texts.time);
        }
        return rows;
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<InventoryService> service;
    std::unique_ptr<RecipeService> recipes;
    std::unique_ptr<InventoryProviders> lists;
    QWidget window;
    QPointer<MovementHistoryScreen> screen;
    QDateTime clock = QDateTime(QDate(2025, 3, 4), QTime(10, 0));
    int backs = 0;
};

TEST_F(MovementHistoryTest, EachTypeShowsItsSignAndColour)
{
    struct Case
    {
        const char *type;
        double quantity;
        QString shown;
        QColor colour;
    };
    const QColor violet = QColor(0x8B, 0x5C, 0xF6);
    const QColor red = QColor(0xE9, 0x4D, 0x6A);
    const QColor orange = QColor(0xEA, 0x58, 0x0C);
    const QColor cyan = QColor(0x06, 0xB6, 0xD4);
    // Most types fix the sign whatever the server sends, so a SALE of -2 and of 2 both read minus
    // 2. An ADJUSTMENT keeps its own sign, and 0 counts as minus. Whole numbers show no decimals,
    // others show two with halves rounded up: 0.125 gives 0.13. 1.005 must give 1.01 although the
    // nearest double lies slightly below 1.005, so rounding the binary value directly would give
    // 1.00.
    const QList<Case> cases{
            {"SALE", -2, kMinus + " 2", AppTheme::primary()},
            {"SALE", 2, kMinus + " 2", AppTheme::primary()},
            {"PURCHASE", 2.5, "+ 2.50", AppTheme::accent()},
            {"ADJUSTMENT", -3, kMinus + " 3", violet},
            {"ADJUSTMENT", 2, "+ 2", violet},
            {"ADJUSTMENT", 0, kMinus + " 0", violet},
            {"WASTE", 1.005, kMinus + " 1.01", red},
            {"TRANSFER_IN", 4, "+ 4", AppTheme::accent()},
            {"TRANSFER_OUT", -4, kMinus + " 4", orange},
            {"PRODUCTION", 0.125, "+ 0.13", AppTheme::primary()},
            {"RETURN", 12, "+ 12", cyan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.quantity));
        const StockMovement movement =
                movementOf(movementJson("m", c.type, c.quantity, "2025-03-04T08:00:00Z"));
        EXPECT_EQ(MovementHistoryScreen::tileTexts(movement).quantity, c.shown);
        // rgb() compares red, green and blue and leaves transparency out.
        EXPECT_EQ(MovementHistoryScreen::typeColor(movement.type).rgb(), c.colour.rgb());
    }
}

TEST_F(MovementHistoryTest, ATileShowsOnlyTheLinesItsMovementHas)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        MovementHistoryScreen::TileTexts expected;
    };
    QJsonObject bare = movementJson("m1", "WASTE", 1, "2025-03-04T08:00:00Z");
    // movementJson puts in a product by default, so it is taken out again. Without one, the type's
    // label moves up to the title, and badge and unit stay empty.
    bare.remove("product");
    // The expected texts are given by position: title, badge, detail, cost, quantity, unit, time.
    // Blank or empty reason and notes leave no detail line. The total is the server's own: 2.5125
    // shows as 2.51, while multiplying the rounded 1.01 by 2.50 would give 2.525. Markup in a
    // reason stays as plain characters in the text.
    const QList<Case> cases{
            {"no product: the type's label and no badge",
             bare,
             {"İtki / Boşa", {}, {}, {}, kMinus + " 1", {}, "12:00"}},
            {"a unit cost without a total",
             movementJson("m2", "PURCHASE", 2, "2025-03-04T08:00:00Z",
                          {{"unitCost", 12.5}, {"reason", "  "}, {"notes", ""}}),
             {"Şəkər", "Alındı", {}, "12.50 ₼ × 2", "+ 2", "kq", "12:00"}},
            {"cost with its total, supplier, reason and notes",
             movementJson("m3", "PURCHASE", 2.5, "2025-03-04T08:00:00Z",
                          {{"unitCost", 1.005},
                           {"totalCost", 2.5125},
                           {"supplier", QJsonObject{{"name", "Bazar MMC"}}},
                           {"reason", "<b>faktura</b>"},
                           {"notes", "№ 17"}}),
             {"Şəkər", "Alındı", "🏢 Bazar MMC · <b>faktura</b> · 📝 № 17",
              "1.01 ₼ × 2.50 = 2.51 ₼", "+ 2.50", "kq", "12:00"}},
            {"the time it happened, not the time it was recorded",
             movementJson("m4", "SALE", -0.036, "2025-03-05T07:00:00Z",
                          {{"occurredAt", "2025-03-03T21:30:00Z"}}),
             {"Şəkər", "Satış", {}, {}, kMinus + " 0.04", "kq", "01:30"}},
    };
    // Baku is four hours ahead of UTC, so 08:00Z reads 12:00. In the last case occurredAt 21:30Z
    // reads 01:30; the recorded 07:00Z would have read 11:00.
    const HistoryZone baku("Asia/Baku");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MovementHistoryScreen::TileTexts shown =
                MovementHistoryScreen::tileTexts(movementOf(c.json));
        EXPECT_EQ(shown.title, c.expected.title);
        EXPECT_EQ(shown.badge, c.expected.badge);
        EXPECT_EQ(shown.detail, c.expected.detail);
        EXPECT_EQ(shown.cost, c.expected.cost);
        EXPECT_EQ(shown.quantity, c.expected.quantity);
        EXPECT_EQ(shown.unit, c.expected.unit);
        EXPECT_EQ(shown.time, c.expected.time);
    }
}

// Days are the terminal's: at 21:30 UTC on 3 March it is already 4 March in
// Baku. Newest day first whatever the answer's order; within a day the
// answer's order.
TEST_F(MovementHistoryTest, MovementsFallUnderTheDayOfTheTerminalsTimeZone)
{
    // The answer is deliberately out of order. "late" comes before "morning" though it happened
    // earlier, which shows that tiles within a day are not sorted by time. "counted" was recorded
    // on 4 March but happened on 1 March, and has to be filed under the latter.
    serve(QJsonArray{
            movementJson("late", "SALE", -1, "2025-03-03T21:30:00Z"),
            movementJson("old", "PURCHASE", 5, "2025-01-07T06:00:00Z"),
            movementJson("noon", "SALE", -2, "2025-03-03T08:00:00Z"),
            movementJson("morning", "WASTE", 1, "2025-03-04T05:00:00Z"),
            movementJson("counted", "ADJUSTMENT", -3, "2025-03-04T09:00:00Z",
                         {{"occurredAt", "2025-03-01T20:30:00Z"}}),
    });
    struct Case
    {
        const char *zone;
        QDateTime clock;
        QStringList rows;
    };
    // The same five movements are grouped twice. In Baku "late" becomes 01:30 on 4 March and joins
    // "morning" under today, and "counted" becomes 00:30 on 2 March. In UTC "late" stays on 3
    // March and joins "noon" under yesterday, and "counted" stays on 1 March.
    const QList<Case> cases{
            {"Asia/Baku",
             QDateTime(QDate(2025, 3, 4), QTime(10, 0)),
             {"BUGÜN", "Şəkər|" + kMinus + " 1|01:30", "Şəkər|" + kMinus + " 1|09:00", "DÜNƏN",
              "Şəkər|" + kMinus + " 2|12:00", "2 MAR 2025", "Şəkər|" + kMinus + " 3|00:30",
              "7 YAN 2025", "Şəkər|+ 5|10:00"}},
            {"UTC",
             QDateTime(QDate(2025, 3, 4), QTime(10, 0)),
             {"BUGÜN", "Şəkər|" + kMinus + " 1|05:00", "DÜNƏN", "Şəkər|" + kMinus + " 1|21:30",
              "Şəkər|" + kMinus + " 2|08:00", "1 MAR 2025", "Şəkər|" + kMinus + " 3|20:30",
              "7 YAN 2025", "Şəkər|+ 5|06:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // Set before the screen is opened and kept until its rows have been read, since both the
        // grouping and the times depend on it. The old zone comes back at the end of each turn.
        const HistoryZone zone(c.zone);
        clock = c.clock;
        // Null on the first turn, where this does nothing. On the second it removes the screen
        // whose rows were grouped in the other zone.
        delete screen;
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsList(); }, 10000));
        EXPECT_EQ(rowsShown(), c.rows);
    }
}

TEST_F(MovementHistoryTest, TodayAndYesterdayMoveOnAtMidnight)
{
    const HistoryZone baku("Asia/Baku");
    // In Baku these fall at 23:00 on 4 March, 23:00 on 3 March and 12:00 on 1 January, so the
    // first two keep their UTC date and only the clock decides what they are called.
    serve(QJsonArray{movementJson("a", "SALE", -1, "2025-03-04T19:00:00Z"),
                     movementJson("b", "SALE", -1, "2025-03-03T19:00:00Z"),
                     movementJson("c", "SALE", -1, "2025-01-01T08:00:00Z")});
    clock = QDateTime(QDate(2025, 3, 4), QTime(23, 59, 30));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsList(); }, 10000));
    // Rows with an empty header text are taken to be tiles and skipped. The texts are asked for
    // anew on each call, which is what lets the two checks below differ.
    const auto headers = [&] {
        QStringList shown;
        for (int row = 0; row < screen->model().rowCount(); ++row)
            if (!screen->headerText(row).isEmpty())
                shown << screen->headerText(row);
        return shown;
    };
    EXPECT_EQ(headers(), (QStringList{"BUGÜN", "DÜNƏN", "1 YAN 2025"}));
    // One minute later, with no reload and no new screen. The headers must follow, so their
    // wording has to be worked out from the clock when asked for: what was today is now yesterday,
    // and yesterday gets its date.
    clock = QDateTime(QDate(2025, 3, 5), QTime(0, 0, 30));
    EXPECT_EQ(headers(), (QStringList{"DÜNƏN", "3 MAR 2025", "1 YAN 2025"}));
    // A year's first day: yesterday is in the year before.
    EXPECT_EQ(MovementHistoryScreen::formatDateHeader(QDate(2024, 12, 31), QDate(2025, 1, 1)),
              QStringLiteral("DÜNƏN"));
    // The first argument is the day to name, the second is today. Here the day lies one after
    // today, so a test on the distance alone, without its direction, would wrongly call it
    // yesterday.
    EXPECT_EQ(MovementHistoryScreen::formatDateHeader(QDate(2025, 1, 1), QDate(2024, 12, 31)),
              QStringLiteral("1 YAN 2025"))
            << "a day after today is no yesterday";
    EXPECT_EQ(MovementHistoryScreen::formatDateHeader(QDate(2025, 6, 9), QDate(2025, 7, 1)),
              QStringLiteral("9 İYN 2025"))
            << "a month with an i keeps its dot when raised";
}

TEST_F(MovementHistoryTest, EachFilterLoadsItsOwnTypeAndALeftFilterLoadsAnew)
{
    // No SALE is among them, so that filter leads to the empty message rather than to a list.
    serve(QJsonArray{movementJson("p", "PURCHASE", 5, "2025-03-04T05:00:00Z"),
                     movementJson("w", "WASTE", 1, "2025-03-04T06:00:00Z"),
                     movementJson("t", "TRANSFER_OUT", -1, "2025-03-04T06:30:00Z"),
                     movementJson("a", "ADJUSTMENT", 2, "2025-03-04T07:00:00Z")});
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsList(); }, 10000));
    EXPECT_EQ(screen->model().movements().size(), 4) << "every type under \"Hamısı\"";

    struct Case
    {
        std::optional<StockMovementType> type;
        const char *sent; // "" for none
        int shown;
    };
    // Each step differs from the one before, so each click must cause a request. SALE comes twice
    // with others in between, to show that its earlier answer is not used again. No type at all
    // stands for the chip that shows everything.
    const QList<Case> cases{
            {StockMovementType::purchase, "PURCHASE", 1},
            {StockMovementType::sale, "SALE", 0},
            {StockMovementType::waste, "WASTE", 1},
            {StockMovementType::adjustment, "ADJUSTMENT", 1},
            {std::nullopt, "", 4},
            {StockMovementType::sale, "SALE", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        // Cleared before the click, so that the single request counted below belongs to this
        // filter and not to the one before or to the opening.
        backend.clearRequests();
        QTest::mouseClick(screen->chip(c.type), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend.countOf("GET", kHistoryMovements) == 1; },
                                    10000))
                << "a filter left is read anew when chosen again";
        const RecordedRequest request = backend.requestsTo(kHistoryMovements).at(0);
        EXPECT_EQ(request.query.queryItemValue("type"), QString::fromLatin1(c.sent));
        EXPECT_EQ(request.query.queryItemValue("limit"), QStringLiteral("200"));
        // All five chips are checked after each click, not just the one clicked, so a chip that
        // stayed chosen after being left would be found too.
        for (const auto &[type, name] :
             {std::pair{std::optional<StockMovementType>(), "all"},
              std::pair{std::optional(StockMovementType::purchase), "purchase"},
              std::pair{std::optional(StockMovementType::sale), "sale"},
              std::pair{std::optional(StockMovementType::waste), "waste"},
              std::pair{std::optional(StockMovementType::adjustment), "adjustment"}})
            EXPECT_EQ(chipChosen(screen->chip(type)), type == c.type) << name;
        // With nothing to show, showsList() can't become true, so this case waits for the empty
        // message and skips the checks of the list.
        if (c.shown == 0) {
            auto *empty = screen->findChild<DataLabel *>("movementHistoryEmpty");
            ASSERT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, 10000));
            EXPECT_EQ(empty->text(), QStringLiteral("Hələ heç bir hərəkət yoxdur"));
            continue;
        }
        // Waiting for the list alone could end too early, while the rows of the filter before are
        // still shown; the count has to match as well.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return showsList() && screen->model().movements().size() == c.shown; },
                10000));
        for (const StockMovement &movement : screen->model().movements())
            EXPECT_TRUE(!c.type || movement.type == *c.type);
    }

    // Choosing the chosen chip again keeps it and reads nothing.
    backend.clearRequests();
    // SALE was the last case above, so its chip is the chosen one at this point.
    QTest::mouseClick(screen->chip(StockMovementType::sale), Qt::LeftButton);
    // A request that must not come can't be waited for, so a short pause gives a wrong one time to
    // arrive before the count is read.
    QTest::qWait(50);
    EXPECT_TRUE(chipChosen(screen->chip(StockMovementType::sale)));
    EXPECT_EQ(backend.countOf("GET", kHistoryMovements), 0);
}

// The list, pulled down, reads the movements again and keeps showing the old
// ones meanwhile, under the turning ring; a pull while that read runs asks for
// nothing more, and the ring goes with its answer.
TEST_F(MovementHistoryTest, PullingTheListDownReadsItAgainOnceWhileTheRingTurns)
{
    serve(QJsonArray{movementJson("p", "PURCHASE", 5, "2025-03-04T05:00:00Z")});
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsList(); }, 10000));
    const QJsonArray two{movementJson("p", "PURCHASE", 5, "2025-03-04T05:00:00Z"),
                         movementJson("w", "WASTE", 1, "2025-03-04T06:00:00Z")};
    // Takes the place of the handler set by serve(). The answer is held back until releaseHeld(),
    // which keeps the read running while the ring and the old list are looked at. It carries a
    // second movement, so its arrival can be told from the old rows.
    backend.on("GET", kHistoryMovements,
               FakeResponse{.status = 200,
                            .body = QJsonDocument(QJsonObject{{"data", two}}).toJson(),
                            .held = true});
    backend.clearRequests();
    auto *pull = screen->list()->findChild<PullToReload *>();
    ASSERT_NE(pull, nullptr);
    // Three times the threshold, so the pull is clearly long enough to set off a reload.
    ASSERT_TRUE(pullDown(screen->list(), 3 * PullToReload::kThreshold));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 10000));
    EXPECT_TRUE(pull->isRunning());
    EXPECT_TRUE(screen->list()->findChild<QWidget *>("pullToReloadRing")->isVisible());
    EXPECT_TRUE(showsList());

    ASSERT_TRUE(pullDown(screen->list(), 3 * PullToReload::kThreshold));
    QTest::qWait(50);
    // Counts requests to every path since the clearing above, so the second pull may not have set
    // off a read of anything else either.
    EXPECT_EQ(backend.requests().size(), 1);

    backend.releaseHeld();
    // The new rows and the end of the ring are awaited together, so the test does not depend on
    // which comes first.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen->model().movements().size() == 2 && !pull->isRunning(); }, 10000));
    EXPECT_FALSE(screen->list()->findChild<QWidget *>("pullToReloadRing")->isVisible());
}

TEST_F(MovementHistoryTest, AFailedLoadSaysWhyAndTheRefreshReadsAgain)
{
    backend.onJson("GET", kHistoryMovements, 500, QJsonObject{{"message", "Anbar oxunmadı"}});
    open();
    // The label is looked up right after opening, before the answer is in: it belongs to the
    // screen from the start, and the failure only makes it visible.
    auto *error = screen->findChild<DataLabel *>("movementHistoryError");
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 10000));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Xəta: "))) << error->text().toStdString();
    // The filters stay usable after a failure, so another type can still be chosen.
    EXPECT_TRUE(screen->chip(StockMovementType::sale)->isEnabled());

    // The failure stays on screen until the new answer replaces it.
    backend.on("GET", kHistoryMovements,
               FakeResponse{.status = 200,
                            .body = QJsonDocument(QJsonObject{{"data",
                                                               QJsonArray{movementJson(
                                                                       "p", "PURCHASE", 5,
                                                                       "2025-03-04T05:00:00Z")}}})
                                            .toJson(),
                            .held = true});
    backend.clearRequests();
    QTest::mouseClick(screen->findChild<QToolButton *>("movementHistoryRefresh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 10000));
    // The refresh has reached the server, but its answer is held, so this looks at the moment
    // between the two. Clearing the error as soon as the read starts would fail here.
    EXPECT_TRUE(error->isVisible());
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsList(); }, 10000));
    EXPECT_EQ(screen->model().movements().size(), 1);

    // Going back only calls the callback, which counts here. The screen is not expected to close
    // itself, and TearDown deletes it.
    QTest::mouseClick(screen->findChild<QToolButton *>("movementHistoryBack"), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

} // namespace
