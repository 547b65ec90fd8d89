// The reports screen and the pages and dialogs it opens, on the real widgets
// against a fake server: what an owner and a manager see, a failed load and
// its retry, a slow load overtaken by a newer one, the hours dialog saving
// into the settings, the Z-report's arrows, the risky rows, and a print.
#include "EscPosDecoder.h"
#include "FakeBackend.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/PullDrag.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ReportsService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/reports/ReportPrintDialog.h"
#include "features/reports/ReportSettingsDialog.h"
#include "features/reports/ReportsScreen.h"
#include "features/reports/RiskyOpsPage.h"
#include "features/reports/ZReportPage.h"
#include "platform/i18n/keys/err.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "fixtures/PosTestSupport.h"
#include "fixtures/ProgramServices.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Goes in front of the paths at two ends: the client's base address gets it in SetUp(), and
// route() and requestsTo() put it before a bare path. The two ends have to agree, or the fake
// server would not know the requests the screen makes.
const QString kScreenApi = QStringLiteral("/api/v1");

// An array stays an array and everything else goes through object(). Qt gives an empty object for
// text that does not parse, so a typing slip in a test's JSON turns into {} and shows up as
// missing values, not as a parse error.
QJsonValue screenJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Looks through the whole tree under `root` for a widget of type W with that object name, and
// takes the first one not hidden. Visibility is asked relative to the window, so a widget on a
// hidden page is passed over even when it is not hidden itself. Null when none qualifies, which
// the tests use to show that something is absent.
template<class W>
W *visibleChild(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisibleTo(root->window()))
            return w;
    return nullptr;
}

// A missing or hidden label gives the same empty text as an empty one, so comparing with a
// non-empty text also proves that the label is there. Only a DataLabel is found; a plain QLabel of
// that name is not.
QString labelText(QWidget *root, const QString &name)
{
    auto *label = visibleChild<DataLabel>(root, name);
    return label ? label->text() : QString();
}

// Clicks `day` on the calendar's page as it is shown, where a finger would;
// false when the page does not show that day.
bool clickCalendarDay(QCalendarWidget *calendar, QDate day)
{
    // This is the object name Qt itself gives the table inside QCalendarWidget. The widget has no
    // public call for the place of a day, so the table is needed to find where to click.
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel *model = view->model();
    // Qt's calendar model keeps the day names in row 0 and the week numbers in column 0 while
    // those headers are shown. The days then start one row lower or one column further right.
    const int top =
            calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int left = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    // Turns a place in reading order, 0 to 41 for six weeks of seven days, into a model index.
    // With both headers shown, cell 10 is row 1 + 1 = 2 and column 1 + 3 = 4.
    const auto cellAt = [&](qint64 cell) {
        return model->index(top + int(cell / 7), left + int(cell % 7));
    };
    // In reading order the page shows the last days of the month before, then
    // the shown month from its first day.
    qint64 firstOfMonth = -1;
    // Stops at the first "1", because the next month's first day may stand on the same page
    // further down. The days before it belong to the end of the month before, and so cannot read
    // "1".
    for (int cell = 0; cell < 42 && firstOfMonth < 0; ++cell)
        if (cellAt(cell).data().toString() == QStringLiteral("1"))
            firstOfMonth = cell;
    // The distance is negative for a day of the month before. With weeks from Monday, 1 March 2024
    // is cell 4, and 27 February is three days earlier, so cell 1. The month shown is read at each
    // call, so the sum still holds after a click has turned the page.
    const qint64 cell =
            firstOfMonth + QDate(calendar->yearShown(), calendar->monthShown(), 1).daysTo(day);
    // The range is checked before the cell is read. Comparing the day's number last makes sure
    // that the counted cell really carries the day asked for.
    if (firstOfMonth < 0 || cell < 0 || cell >= 42
        || cellAt(cell).data().toString() != QString::number(day.day()))
        return false;
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the table. The true that follows means that the day was clicked, not that the calendar
    // accepted it: a day after today gives true as well.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cellAt(cell)).center());
    return true;
}

// Empty both when no toast is up and when its label is not found, so callers can poll it until the
// expected text appears.
QString toastShown()
{
    QWidget *toast = TopToast::current();
    auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
    return label ? label->text() : QString();
}

// SetUp() builds the server, client, database and service, but not the screen. A test calls open()
// when its own routes and settings are ready, since the screen loads as soon as it is opened.
// Calling open() again replaces the screen with a new one, while the server's request counts run
// on.
class ReportsScreenTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Comes before the client is built on programSecureStorage(), so that the client and the
        // settings work on a store in memory.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kScreenApi,
                                          programSecureStorage());
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        service = std::make_unique<ReportsService>(*api, *db);
        // Kept for two uses: TearDown() writes it back, because the settings belong to the program
        // and outlive the test, and tests build their own hours from it with copyWith().
        before = TerminalServices::current().settings().state();
        // The usual answers for a whole load. A test that needs another answer routes the same
        // path again, and the later route wins from then on. The dashboard comes wrapped in
        // "data", while the lists below are bare arrays.
        route("/reports/dashboard", R"({"data":{"totalOrders":5,"paidOrders":3,"voidOrders":2,
              "openOrders":0,"totalRevenue":1234.5,"avgTicket":411.5}})");
        route("/reports/top-products", R"([{"name":"Şah plov","quantity":2,"revenue":37},
              {"name":"Çay","quantity":0.5,"revenue":50}])");
        route("/reports/payment-breakdown", R"([{"method":"card","count":2,"amount":1000}])");
        // There is no average among these fields, and the owner and manager test counts on that.
        // The 135 active minutes are there to be split into hours and minutes.
        route("/reports/staff-performance", R"([{"id":"u1","fullName":"Aysel","ordersCount":3,
              "totalRevenue":1234.5,"activeMinutes":135,"currentlyOnline":true}])");
        route("/reports/z-report/2024-03-06",
              R"({"date":"2024-03-06","generatedAt":"2024-03-06T14:30:00",
              "summary":{"totalOrders":4},"orderTypes":[{"type":"DINE_IN","amount":30},
              {"type":"X","channel":"Wolt","amount":10}]})");
        route("/reports/z-report/2024-03-05", R"({"date":"2024-03-05"})");
        // Made of awkward entries: the first has no type, a sum given as text, a blank reason and
        // a time that cannot be read; the third is a string and not an object. The risky rows test
        // relies on each of these.
        route("/orders/item-deletions", R"({"data":[{"productName":"Çay","actorName":"Leyla",
              "totalAmount":"12","reason":"  ","createdAt":"bad"},
              {"type":"PRICE_CHANGE","productName":"Plov","totalAmount":9},"x"]})");
    }
    void TearDown() override
    {
        // The screen goes first, as it works on the service, and the service goes before the
        // database and client it was built on. The settings are written back once the screen is
        // gone, so the change no longer reaches it, and before the base class takes down its own
        // part.
        screen.reset();
        waitOrThrow(TerminalServices::current().settings().update(before));
        service.reset();
        db.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Answers GET requests on a path below the API prefix. The body passes through screenJson(),
    // so it has to be JSON; a page of HTML is set with backend.on() instead.
    void route(const char *path, const char *body, int status = 200)
    {
        backend.onJson("GET", kScreenApi + QString::fromLatin1(path), status, screenJson(body));
    }

    // Shows a new screen and waits for its first load to end, whether well or badly. A failed
    // ASSERT leaves only this function, so the test calling it goes on.
    void open(bool owner)
    {
        // The clock stands at 14:35 on 6 March 2024, which makes that day "today" for the periods,
        // the calendar and the Z-report. The functions below capture the fixture and read its
        // members when they are called, so a test can change a printer or a result after the
        // screen is open.
        screen = std::make_unique<ReportsScreen>(ReportsSources{
                .service = *service,
                .settings = TerminalServices::current().settings(),
                .now = [] { return QDateTime(QDate(2024, 3, 6), QTime(14, 35)); },
                .seesProfit = [owner] { return owner; },
                .back = {},
                .print =
                        ReportPrintSources{
                                .thermalTarget =
                                        [this] {
                                            return std::pair<QString, int>{thermalTargets, 80};
                                        },
                                .send =
                                        [this](QString targets, QJsonArray content, int width) {
                                            // Takes the program's real print dispatch with the
                                            // fixture's network settings, so a thermal print
                                            // travels over a socket to the fake printers and can
                                            // be decoded there.
                                            return programPrintDispatch().send(std::move(targets),
                                                                               std::move(content),
                                                                               width, network);
                                        },
                                .open =
                                        [this](const QString &path) {
                                            // Starts no program. It notes the path for the test
                                            // and answers with `opens`, which lets a test play
                                            // both a browser that starts and one that does not.
                                            opened << path;
                                            return opens;
                                        },
                                .folder =
                                        [this] { return dir.filePath(QStringLiteral("docs")); }}});
        // The screen is given a fixed size and really shown, because the tests send mouse clicks
        // to the centres of its widgets.
        screen->resize(1366, 768);
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 10000));
    }

    // Counts from the start of the test, the load made by open() included, and counts a request as
    // soon as it has arrived, even while its answer is held back. Tests therefore compare with an
    // earlier count or add up the loads so far.
    int requestsTo(const char *path) const
    {
        return static_cast<int>(backend.requestsTo(kScreenApi + QString::fromLatin1(path)).size());
    }

    QTemporaryDir dir;
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ReportsService> service;
    std::unique_ptr<ReportsScreen> screen;
    RestaurantSettings before;
    // The paths handed to the print sources' open function, oldest first; a test clears it before
    // counting again.
    QStringList opened;
    // Whether the program for saved files starts.
    bool opens = true;
    // The network printers' transport of the prints a test makes.
    PrintDispatch::NetworkSettings network;
    // Printer targets as the dialog's print gets them, several joined with "|". Blank text stands
    // for no printer assigned.
    QString thermalTargets;
};

TEST_F(ReportsScreenTest, AnOwnerSeesProfitAndRiskyOperationsAManagerNeither)
{
    // Hours from 0 to 24 mean the whole day. The label is then the bare date, without hours, and
    // the period starts at midnight.
    waitOrThrow(TerminalServices::current().settings().update(
            before.copyWith({.reportHourFrom = 0, .reportHourTo = 24})));
    for (const bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "owner" : "manager");
        open(owner);
        QWidget *root = screen.get();
        EXPECT_EQ(labelText(root, QStringLiteral("reportsPeriodLabel")),
                  QStringLiteral("6 mart 2024"));
        EXPECT_EQ(labelText(root, QStringLiteral("kpiRevenueValue")), QStringLiteral("1234.50 ₼"));
        // 5 is the answer's totalOrders and 2 its voidOrders; the paid orders are not part of this
        // hint.
        EXPECT_EQ(labelText(root, QStringLiteral("kpiOrdersHint")),
                  t(tr::flowReportsKpiTotalPrefix) + QStringLiteral(" 5 · 2 ")
                          + t(tr::flowReportsKpiVoidSuffix));
        // Comparing presence with `owner` checks both ways at once: the grid must be there for the
        // owner and must be absent for the manager.
        EXPECT_EQ(visibleChild<QWidget>(root, QStringLiteral("reportProfitGrid")) != nullptr,
                  owner);
        EXPECT_EQ(visibleChild<QWidget>(root, QStringLiteral("reportsRiskyEntry")) != nullptr,
                  owner);
        EXPECT_NE(visibleChild<QWidget>(root, QStringLiteral("reportPayment_card")), nullptr);
        // 135 minutes become 2 hours and 15 minutes. The average is shown as the answer gives it,
        // so without one it reads 0.00; it is not worked out as 1234.5 / 3 = 411.50.
        EXPECT_EQ(labelText(root, QStringLiteral("reportStaffDetails")),
                  QStringLiteral("3 sifariş · orta 0.00 ₼ · aktiv 2 saat 15 dəq · onlayn"));
        // The last request is the one of this pass, since the server keeps those of the pass
        // before. With whole-day hours, today's period ends at the clock's 14:35 and not at
        // midnight.
        const QUrlQuery query = backend.requestsTo(kScreenApi + "/reports/dashboard").last().query;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("from")),
                  QStringLiteral("2024-03-06T00:00:00.000"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("to")),
                  QStringLiteral("2024-03-06T14:35:00.000"));
    }
}

TEST_F(ReportsScreenTest, AFailedLoadSaysWhyAndRetries)
{
    // One failing part is enough to fail the load: the dashboard and the other lists still answer
    // well here.
    route("/reports/top-products", "{}", 500);
    open(true);
    EXPECT_NE(visibleChild<QWidget>(screen.get(), QStringLiteral("reportsFailed")), nullptr);
    EXPECT_TRUE(labelText(screen.get(), QStringLiteral("reportsFailedText"))
                        .startsWith(t(tr::flowReportsLoadFailedPrefix) + QStringLiteral(": ")));
    // The server is mended before the click, so the retry finds a good answer. An empty list
    // counts as one: the load succeeds and a card says that there is nothing to show.
    route("/reports/top-products", "[]");
    QTest::mouseClick(visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsRetry")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->bundle().has_value(); }, 10000));
    EXPECT_NE(visibleChild<QWidget>(screen.get(), QStringLiteral("reportEmptyCard")), nullptr);
    // A failing staff list only leaves its section out.
    route("/reports/staff-performance", "{}", 500);
    screen->reload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->bundle().has_value(); }, 10000));
    EXPECT_EQ(visibleChild<QWidget>(screen.get(), QStringLiteral("reportStaff")), nullptr);
}

TEST_F(ReportsScreenTest, ASlowLoadOvertakenIsNotShown)
{
    open(true);
    backend.on("GET", kScreenApi + "/reports/dashboard",
               FakeResponse{.status = 200, .body = R"({"totalRevenue":1})", .held = true});
    screen->reload();
    // The reload must have reached the server before the route changes, or it would get the new
    // answer and nothing would be held. The count is 2 because open() made the first request.
    ASSERT_TRUE(QTest::qWaitFor([this] { return requestsTo("/reports/dashboard") == 2; }, 10000));
    route("/reports/dashboard", R"({"totalRevenue":2})");
    QTest::mouseClick(visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsRangeWeek")),
                      Qt::LeftButton);
    // The week's load finishes while the older one is still held, so from here on the screen has
    // the newer figures to lose.
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->bundle().has_value(); }, 10000));
    // The overtaken load runs to its end (its staff request is the third).
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return requestsTo("/reports/staff-performance") == 3; },
                                10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 10000));
    // The held answer carried 1 and the newer one 2, so a 1 here would mean that the late load had
    // overwritten the week. The period must be the week's as well.
    EXPECT_EQ(screen->bundle()->summary.totalRevenue, 2);
    EXPECT_EQ(screen->period().range, ReportRange::week);
    // The week is seven days ending today: 29 February, which 2024 has, and the six days to 6
    // March.
    EXPECT_EQ(labelText(screen.get(), QStringLiteral("reportsPeriodLabel")),
              QStringLiteral("29 fev – 6 mar"));
}

TEST_F(ReportsScreenTest, TheHoursDialogSavesIntoTheSettingsAndNarrowsThePeriod)
{
    open(true);
    QTest::mouseClick(visibleChild<QToolButton>(screen.get(), QStringLiteral("reportsSettings")),
                      Qt::LeftButton);
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("reportSettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    // The cast is not checked at run time. It rests on the dialog having been found by its name,
    // which belongs to this content.
    auto *content = static_cast<ReportSettingsDialog *>(dialog->content());
    EXPECT_EQ(content->rangeHint(), QStringLiteral("Bütün gün (defolt — istənilən saat)"));
    // This preset runs from 9 to 3. An end before the start means the next day, so the length is
    // 15 hours to midnight and 3 after it, 18 in all.
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPreset_3")),
                      Qt::LeftButton);
    EXPECT_EQ(content->rangeHint(),
              QStringLiteral("Gecə növbəsi: 09:00 → növbəti gün 03:00 (18 saat)"));
    auto *save = content->findChild<QPushButton *>(QStringLiteral("reportSettingsSave"));
    auto *to = content->findChild<QComboBox *>(QStringLiteral("reportHourTo"));
    // Setting the index in code does not send activated(), which Qt keeps for a user's choice, so
    // it is sent by hand. Entry 9 is the same hour as the preset's start, and a window of equal
    // hours cannot be saved.
    to->setCurrentIndex(9);
    emit to->activated(9);
    EXPECT_EQ(content->rangeHint(), QStringLiteral("Başlanğıc və son eyni ola bilməz"));
    EXPECT_FALSE(save->isEnabled());
    // A start at 24 counts as midnight, so until 3 it is 3 hours and not 27.
    content->applyPreset(24, 3);
    EXPECT_EQ(content->rangeHint(),
              QStringLiteral("Gecə növbəsi: 24:00 → növbəti gün 03:00 (3 saat)"));
    EXPECT_TRUE(save->isEnabled());
    // 24:00 is the next day's 00:00: a window of no hours is refused as equal hours.
    content->applyPreset(24, 0);
    EXPECT_EQ(content->rangeHint(), QStringLiteral("Başlanğıc və son eyni ola bilməz"));
    EXPECT_FALSE(save->isEnabled());
    content->applyPreset(23, 0);
    EXPECT_EQ(content->rangeHint(),
              QStringLiteral("Gecə növbəsi: 23:00 → növbəti gün 00:00 (1 saat)"));
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPreset_1")),
                      Qt::LeftButton);
    EXPECT_EQ(content->rangeHint(), QStringLiteral("Aralıq: 08:00–20:00 (12 saat)"));
    QTest::mouseClick(save, Qt::LeftButton);
    // Saving runs on after the click, so the stored hours are waited for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return TerminalServices::current().settings().state().reportHourFrom == 8; },
            10000));
    EXPECT_EQ(TerminalServices::current().settings().state().reportHourTo, 20);
    // Nobody reloads the screen here: it has to take up the new hours from the settings by itself.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return screen->period().start == QDateTime(QDate(2024, 3, 6), QTime(8, 0)); },
            10000));
    // The end is the last millisecond before 20:00. It lies after the clock's 14:35, so narrowed
    // hours keep their own end and are not cut off at the present moment.
    EXPECT_EQ(screen->period().end, QDateTime(QDate(2024, 3, 6), QTime(19, 59, 59, 999)));
    EXPECT_EQ(screen->rangeLabel(), QStringLiteral("6 mart 2024 · 08:00–20:00"));
}

// A secure store that keeps nothing: every write is refused.
class RefusingSecureStore : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override
    {
        // Thrown inside a coroutine, so the exception is kept in the task and comes out where the
        // task is awaited, not at the call.
        throw std::runtime_error("the store is locked");
        // Not reached, but the co_return is what makes this function a coroutine; without it the
        // exception would leave the call directly.
        co_return;
    }
    QCoro::Task<> remove(QString) override { co_return; }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return {}; }
    QCoro::Task<> deleteAll() override { co_return; }
};

using postest::toastText;

TEST_F(ReportsScreenTest, AnHoursSaveTheStoreRefusesSaysWhyInsteadOfNothing)
{
    open(true);
    // Swapped in after open(), so the screen loads with a working store and the refusal first
    // matters when the hours are saved.
    programSecureStorage().setBackend(std::make_unique<RefusingSecureStore>());
    // The fixture stores its settings back at the end: a working store again.
    struct StoreBack
    {
        // Done in a destructor so that it also runs when an ASSERT leaves the test early.
        // TearDown() comes after it and would throw on a store that refuses its write.
        ~StoreBack() { useInMemorySecureStore(); }
    } storeBack;
    QTest::mouseClick(visibleChild<QToolButton>(screen.get(), QStringLiteral("reportsSettings")),
                      Qt::LeftButton);
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("reportSettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *content = static_cast<ReportSettingsDialog *>(dialog->content());
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPreset_1")),
                      Qt::LeftButton);
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportSettingsSave")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 10000));
    // The user reads the general error text; the exception's own words, "the store is locked", are
    // not shown.
    EXPECT_EQ(toastText(), t(tr::errApiUnknown));
}

TEST_F(ReportsScreenTest, TheZReportStepsBackAndForwardToToday)
{
    open(true);
    QTest::mouseClick(visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsZEntry")),
                      Qt::LeftButton);
    ZReportPage *page = visibleChild<ZReportPage>(screen.get(), QStringLiteral("zReportPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->report().has_value(); }, 10000));
    auto *next = page->findChild<QToolButton *>(QStringLiteral("zReportNext"));
    // The report opens on the clock's today, and there is no later day to step to.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(labelText(page, QStringLiteral("zReportDate")), QStringLiteral("2024-03-06"));
    EXPECT_EQ(labelText(page, QStringLiteral("zReportGenerated")),
              t(tr::flowReportsReportDatePrefix) + QStringLiteral(" · 14:30 ")
                      + t(tr::flowReportsGeneratedSuffix));
    QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("zReportPrevious")),
                      Qt::LeftButton);
    // Waits for the date and not just for a report, because the report of the day before the step
    // would satisfy a plain check.
    ASSERT_TRUE(QTest::qWaitFor(
            [page] { return page->report() && page->report()->date == "2024-03-05"; }, 10000));
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [page] { return page->report() && page->report()->date == "2024-03-06"; }, 10000));
    EXPECT_FALSE(next->isEnabled());
    // Calls the step directly, past the disabled arrow, to show that the page itself refuses a day
    // after today: no load starts.
    page->shiftDay(1);
    EXPECT_FALSE(page->loading());
    QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("zReportBack")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return visibleChild<QWidget>(screen.get(), QStringLiteral("reportsTopBar")); },
            5000));
}

TEST_F(ReportsScreenTest, RiskyRowsShowTheirKindsAmountsAndReasons)
{
    open(true);
    QTest::mouseClick(visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsRiskyEntry")),
                      Qt::LeftButton);
    RiskyOpsPage *page = visibleChild<RiskyOpsPage>(screen.get(), QStringLiteral("riskyOpsPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->rows().has_value(); }, 10000));
    // Three entries were sent; the bare string is dropped and the two objects stay.
    ASSERT_EQ(page->rows()->size(), 2);
    QStringList kinds;
    for (auto *label : page->findChildren<DataLabel *>(QStringLiteral("riskyKind")))
        kinds << label->text();
    // The entry without a type is taken as a deletion, and PRICE_CHANGE gets its own word.
    EXPECT_EQ(kinds, (QStringList{"Silmə", "Qiymət"}));
    const QList<DataLabel *> amounts =
            page->findChildren<DataLabel *>(QStringLiteral("riskyAmount"));
    // Both entries carry a sum, but the price change shows none. The one shown was sent as the
    // text "12" and is still read as a number and given two decimals.
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts[0]->text(), QStringLiteral("12.00 ₼"));
    EXPECT_EQ(page->findChildren<DataLabel *>(QStringLiteral("riskyReason")).size(), 1);
    // The time "bad" cannot be read, so the row shows a dash and is kept.
    EXPECT_EQ(page->findChildren<DataLabel *>(QStringLiteral("riskyTime")).first()->text(),
              QStringLiteral("—"));

    route("/orders/item-deletions", R"({"items":[{"type":"NAME_CHANGE"}]})");
    page->reload();
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->rows().has_value(); }, 10000));
    EXPECT_NE(visibleChild<QWidget>(page, QStringLiteral("riskyEmpty")), nullptr);
}

// The report and the risky operations, pulled down, load again; the pull's
// ring goes once the load has ended.
TEST_F(ReportsScreenTest, PullingTheReportOrTheRiskyOperationsDownLoadsThemAgain)
{
    open(true);
    const int reports = requestsTo("/reports/dashboard");
    auto *report = visibleChild<QAbstractScrollArea>(screen.get(), QStringLiteral("reportsLoaded"));
    ASSERT_NE(report, nullptr);
    // Three times the threshold leaves no doubt that the drag is long enough to start a reload.
    ASSERT_TRUE(pullDown(report, 3 * PullToReload::kThreshold));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Three things must hold together: exactly one more request, so the pull did not
                // load twice; the load over; and the ring stopped.
                return requestsTo("/reports/dashboard") == reports + 1 && !screen->loading()
                        && !report->findChild<PullToReload *>()->isRunning();
            },
            10000));
    EXPECT_TRUE(screen->bundle().has_value());

    QTest::mouseClick(visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsRiskyEntry")),
                      Qt::LeftButton);
    RiskyOpsPage *page = visibleChild<RiskyOpsPage>(screen.get(), QStringLiteral("riskyOpsPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->rows().has_value(); }, 10000));
    // Taken after the page's own first load, so that the pull is the one request counted on top.
    const int risky = requestsTo("/orders/item-deletions");
    auto *list = visibleChild<QAbstractScrollArea>(page, QStringLiteral("riskyList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pullDown(list, 3 * PullToReload::kThreshold));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return requestsTo("/orders/item-deletions") == risky + 1 && !page->loading()
                        && !list->findChild<PullToReload *>()->isRunning();
            },
            10000));
    EXPECT_EQ(page->rows()->size(), 2);
    EXPECT_EQ(requestsTo("/reports/dashboard"), reports + 1) << "the report underneath stays";
}

// The page is saved either way; it is said to be open only when a browser
// took it, else the toast tells where it lies.
TEST_F(ReportsScreenTest, AnA4PrintOpensThePageAndClosesTheDialog)
{
    open(true);
    // Set with on() and not route(), because the body is HTML and screenJson() would turn it into
    // an empty object.
    backend.on("GET", kScreenApi + "/reports/print",
               FakeResponse{.status = 200,
                            .body = "<html><head></head><body><hr class=\"rule\"></body></html>",
                            .contentType = "text/html"});
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "a browser opens it" : "no browser starts");
        opens = browser;
        // Emptied for each pass, so that a size of 1 below means this pass's file and opened[0] is
        // its path.
        opened.clear();
        QTest::mouseClick(visibleChild<QToolButton>(screen.get(), QStringLiteral("reportsPrint")),
                          Qt::LeftButton);
        AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("reportPrintDialog"));
        ASSERT_NE(dialog, nullptr);
        auto *content = static_cast<ReportPrintDialog *>(dialog->content());
        EXPECT_EQ(labelText(content, QStringLiteral("reportPrintPeriod")), screen->rangeLabel());
        // A4 has to be chosen, as the dialog starts on the thermal format.
        QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPrintA4")),
                          Qt::LeftButton);
        QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPrintAction")),
                          Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return opened.size() == 1; }, 10000));
        EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".html")));
        // Asks for the dialog with a wait of one millisecond, so each poll is a quick look; null
        // means that it has closed.
        ASSERT_TRUE(QTest::qWaitFor(
                [] { return dialogOnScreen(1, QStringLiteral("reportPrintDialog")) == nullptr; },
                10000));
        // Without a browser the toast ends with the very path that was handed over, so the user
        // can find the file.
        const QString said = browser
                ? QStringLiteral("📄 A4 hesabatı brauzerdə açıldı — çap dialoqu hazırdır")
                : t(tr::flowReportsSavedPrefix) + QStringLiteral(": ") + opened[0];
        ASSERT_TRUE(QTest::qWaitFor([&] { return toastShown() == said; }, 5000))
                << toastShown().toStdString();
        EXPECT_TRUE(QFileInfo::exists(opened[0]));
    }
}

TEST_F(ReportsScreenTest, TwoClicksOnTheCalendarChooseTheCustomDays)
{
    struct Case
    {
        // `what` names the case in a failure. `clicks` are made in order, `hours` are stored
        // before the screen opens, and `from` and `to` are the expected bounds, written just as
        // the request carries them.
        const char *what;
        QList<QDate> clicks;
        ReportHours hours;
        const char *from;
        const char *to;
    };
    // The cases cover the order of the clicks, which does not matter, and the hours laid over the
    // chosen days. Under 9 to 3, the single day 6 March runs to 02:59:59.999 on 7 March. The click
    // on 9 March, after today, does not count, so the next click on 4 March is the second one and
    // closes a period of one day.
    const QList<Case> cases{
            {"forward",
             {QDate(2024, 3, 2), QDate(2024, 3, 4)},
             {0, 24},
             "2024-03-02T00:00:00.000",
             "2024-03-04T23:59:59.999"},
            {"backward",
             {QDate(2024, 3, 5), QDate(2024, 3, 1)},
             {0, 24},
             "2024-03-01T00:00:00.000",
             "2024-03-05T23:59:59.999"},
            {"from the month before, shown on this month's page",
             {QDate(2024, 2, 27), QDate(2024, 3, 2)},
             {8, 20},
             "2024-02-27T08:00:00.000",
             "2024-03-02T19:59:59.999"},
            {"a day after today is no click",
             {QDate(2024, 3, 4), QDate(2024, 3, 9), QDate(2024, 3, 4)},
             {0, 24},
             "2024-03-04T00:00:00.000",
             "2024-03-04T23:59:59.999"},
            {"one day under overnight hours",
             {QDate(2024, 3, 6), QDate(2024, 3, 6)},
             {9, 3},
             "2024-03-06T09:00:00.000",
             "2024-03-07T02:59:59.999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        waitOrThrow(TerminalServices::current().settings().update(
                before.copyWith({.reportHourFrom = c.hours.from, .reportHourTo = c.hours.to})));
        open(true);
        // Read after open(), whose own load is thus left out. Until the last click the count must
        // not move, and after it by exactly one.
        const int loads = requestsTo("/reports/dashboard");
        QTest::mouseClick(
                visibleChild<QPushButton>(screen.get(), QStringLiteral("reportsRangeCustom")),
                Qt::LeftButton);
        ASSERT_NE(dialogOnScreen(5000, QStringLiteral("reportRangePicker")), nullptr);
        auto *calendar = visibleChild<QCalendarWidget>(
                dialogOnScreen(1, QStringLiteral("reportRangePicker")),
                QStringLiteral("reportRangeCalendar"));
        ASSERT_NE(calendar, nullptr);
        for (qsizetype i = 0; i < c.clicks.size(); ++i) {
            ASSERT_TRUE(clickCalendarDay(calendar, c.clicks[i]))
                    << c.clicks[i].toString().toStdString();
            if (i + 1 < c.clicks.size()) {
                // Not the last click yet: the picker waits, nothing loads.
                EXPECT_NE(dialogOnScreen(1, QStringLiteral("reportRangePicker")), nullptr);
                EXPECT_EQ(requestsTo("/reports/dashboard"), loads);
            }
        }
        ASSERT_TRUE(QTest::qWaitFor(
                [] { return dialogOnScreen(1, QStringLiteral("reportRangePicker")) == nullptr; },
                10000));
        ASSERT_TRUE(QTest::qWaitFor(
                [this, loads] {
                    return requestsTo("/reports/dashboard") == loads + 1 && !screen->loading();
                },
                10000));
        EXPECT_EQ(screen->period().range, ReportRange::custom);
        EXPECT_EQ(screen->period().start,
                  QDateTime::fromString(QString::fromLatin1(c.from), Qt::ISODateWithMs));
        EXPECT_EQ(screen->period().end,
                  QDateTime::fromString(QString::fromLatin1(c.to), Qt::ISODateWithMs));
        // The bounds are checked twice, in the screen's period and here in what was sent, so a
        // slip in writing the times into the request would show.
        const QUrlQuery query = backend.requestsTo(kScreenApi + "/reports/dashboard").last().query;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("from")), QString::fromLatin1(c.from));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("to")), QString::fromLatin1(c.to));
        EXPECT_TRUE(screen->bundle().has_value());
    }
}

TEST_F(ReportsScreenTest, AThermalPrintFromTheDialogReachesThePrintersOrSaysWhyNot)
{
    network.connectTimeout = std::chrono::milliseconds(3000);
    // A pause the dispatch asks for ends at once, so the refusing printer does not slow the test
    // down.
    network.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    route("/reports/payment-breakdown", R"([{"method":"CASH","count":2,"amount":1234.5}])");
    FakeRawPrinter up;
    FakeRawPrinter down({.mode = FakeRawPrinterMode::refuse});
    const QString upTarget = QStringLiteral("network:127.0.0.1:%1").arg(up.port());
    const QString downTarget = QStringLiteral("network:127.0.0.1:%1").arg(down.port());
    struct Case
    {
        const char *what;
        QString targets;
        bool payments;
        QString toast;
        int printed;
    };
    // With two printers, one failure makes the whole print count as failed in the toast, although
    // the other printer still gets its copy. With none assigned, nothing is sent and the toast
    // says where to assign one.
    const QList<Case> cases{
            {"one printer, the payments left out", upTarget, false,
             QStringLiteral("🧾 Hesabat termal printerə göndərildi"), 1},
            {"two printers, one refusing", upTarget + QLatin1Char('|') + downTarget, true,
             QStringLiteral("Termal printerə çap alınmadı — printeri yoxlayın."), 1},
            {"no printer", QStringLiteral("  "), true,
             QStringLiteral("Termal printer təyin olunmayıb (Çap Mərkəzi → Hesabatlar)."), 0},
    };
    open(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        thermalTargets = c.targets;
        // A local count that hides the fixture's `before` inside this loop. The printer's total
        // runs on over the cases, so each one is measured from here.
        const int before = up.finishedCount();
        QTest::mouseClick(visibleChild<QToolButton>(screen.get(), QStringLiteral("reportsPrint")),
                          Qt::LeftButton);
        AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("reportPrintDialog"));
        ASSERT_NE(dialog, nullptr);
        auto *content = static_cast<ReportPrintDialog *>(dialog->content());
        EXPECT_EQ(content->format(), ReportPrintFormat::thermal);
        auto *payments = content->findChild<QCheckBox *>(QStringLiteral("reportPrintPayments"));
        if (payments->isChecked() != c.payments) {
            // Where the box takes a click: its mark and text, not the row's empty end.
            QStyleOptionButton option;
            // The style works out the clickable part from the option, so the option needs the
            // box's own geometry and its text; without the text the part would not cover the
            // label.
            option.initFrom(payments);
            option.text = payments->text();
            const QRect clickable = payments->style()->subElementRect(QStyle::SE_CheckBoxClickRect,
                                                                      &option, payments);
            QTest::mouseClick(payments, Qt::LeftButton, {}, clickable.center());
        }
        ASSERT_EQ(payments->isChecked(), c.payments);
        QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("reportPrintAction")),
                          Qt::LeftButton);
        // Checked straight after the click, before the event loop runs again. The button is
        // already off, so a second click cannot print the report twice.
        EXPECT_TRUE(content->busy());
        EXPECT_FALSE(content->findChild<QPushButton *>(QStringLiteral("reportPrintAction"))
                             ->isEnabled());
        // Waits longer than the other tests, as the dialog stays until the printers have been
        // tried, and a connection may take up to the 3 seconds set above.
        ASSERT_TRUE(QTest::qWaitFor(
                [] { return dialogOnScreen(1, QStringLiteral("reportPrintDialog")) == nullptr; },
                20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return toastShown() == c.toast; }, 5000))
                << toastShown().toStdString();
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return up.finishedCount() == before + c.printed; }, 10000));
        // Nothing was sent in this case, so the last connection would be an earlier print's.
        if (c.printed == 0)
            continue;
        const QStringList lines = printedLines(up.connections().last());
        const auto printedLine = [&lines](const QString &part) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString &l) { return l.contains(part); });
        };
        // The paper carries plain Latin letters: the product "Şah plov" is looked for as "Sah
        // plov".
        EXPECT_TRUE(printedLine(QStringLiteral("SATIS HESABATI")))
                << lines.join('\n').toStdString();
        EXPECT_TRUE(printedLine(QStringLiteral("6 mart 2024"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(printedLine(QStringLiteral("1. Sah plov"))) << lines.join('\n').toStdString();
        // Must be there when the box is ticked and missing when it is not; 2 is the count of the
        // CASH entry routed above.
        EXPECT_EQ(printedLine(QStringLiteral("CASH (2)")), c.payments)
                << lines.join('\n').toStdString();
    }
    // The refusing printer was a target in one case, and no job was finished on it.
    EXPECT_EQ(down.finishedCount(), 0);
}

} // namespace
