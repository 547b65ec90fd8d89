// The audit screen on its real widgets against a fake server: the period's
// start on the wall clock, what each filter sends (to the log and to the CSV),
// the summary cards, the three lists and a detail, an answer overtaken by a
// newer one, a failed load with its retry, and the CSV saved whole.
#include "FakeBackend.h"
#include "TempHome.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/PullDrag.h"

#include "platform/api/ApiClient.h"
#include "core/audit/AuditPeriod.h"
#include "core/audit/AuditService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/PullToReload.h"
#include "features/audit/AuditScreen.h"
#include "features/audit/AuditTiles.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/ClampedText.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Runs the real screen, service and client against a scripted back end, so a test can check both
// what was asked and what was drawn. SetUp registers an answer for the summary, the logs and the
// sessions; open() builds the screen with a fixed clock and waits for the first load, and later
// steps replace an answer before triggering the next request. Counting the recorded requests shows
// which areas a control reloads. The helpers for periods, card figures, colours and change texts
// are checked without a screen. Exports go to a temporary folder, and the path of the saved file
// is read back from the clipboard.
const QString kAuditScreenApi = QStringLiteral("/api/v1");
const QString kSummaryPath = kAuditScreenApi + QStringLiteral("/audit/tenant/summary");
const QString kLogsPath = kAuditScreenApi + QStringLiteral("/audit/tenant/logs");
const QString kSessionsPath = kAuditScreenApi + QStringLiteral("/audit/tenant/sessions");
const QString kCsvPath = kAuditScreenApi + QStringLiteral("/audit/tenant/export.csv");

// Wednesday 16 December 2026, 14:35 on the terminal's clock.
QDateTime auditNow()
{
    // The date is in local time because periods start at local midnight. The fixed moment also
    // decides the expected values further down: the week starts on 9 December and the export's
    // file name ends in 143500.
    return QDateTime(QDate(2026, 12, 16), QTime(14, 35), Qt::LocalTime);
}

// Takes a JSON array or object as the root. Malformed text parses to a null document, whose
// object() is empty, so a typo in a fixture shows up as absent data and not as a parse error.
QJsonValue auditScreenJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Builds a log answer with one row per id, the id also forming the actor's e-mail, so a test can
// tell from the rows which answer is shown. The items stand at the root here, without the "data"
// wrapper used in SetUp, and the tests expect both shapes to be read.
QByteArray logsOf(const QStringList &ids)
{
    QJsonArray items;
    for (const QString &id : ids)
        items.append(QJsonObject{{"id", id},
                                 {"action", "CREATE"},
                                 {"entityType", "order"},
                                 {"actorEmail", id + QStringLiteral("@x.az")},
                                 {"createdAt", "2026-12-16T08:00:00.000Z"}});
    return QJsonDocument(QJsonObject{{"items", items}, {"total", int(ids.size())}}).toJson();
}

// Several labels may share a name, so this returns the text of the first one that is visible, and
// an empty string when there is none. isVisibleTo(root) looks at the hiding done below root, not
// at whether the window itself is on the desktop.
QString auditVisibleLabel(QWidget *root, const QString &name)
{
    for (auto *label : root->findChildren<DataLabel *>(name))
        if (label->isVisibleTo(root))
            return label->text();
    return {};
}

// A name that no widget bears counts as not shown, so a false result does not prove that the
// widget exists.
bool auditFaceShown(QWidget *root, const QString &name)
{
    QWidget *face = root->findChild<QWidget *>(name);
    return face && face->isVisibleTo(root);
}

class AuditScreenTest : public TempHomeTest
{
public:
    // The secure store is switched to memory before the client is built, because the client is
    // given that store. The answers are registered here, before open(), and a test that needs a
    // different first load replaces them in between.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kAuditScreenApi,
                                          programSecureStorage());
        service = std::make_unique<AuditService>(*api);
        // Two anomalies with one of them high, and a first user with an e-mail: the cards must
        // then read 42, leyla and 2, with the third icon in the danger colour.
        backend.onJson("GET", kSummaryPath, 200, auditScreenJson(R"({"data":{
            "period":"today","from":"2026-12-15T20:00:00.000Z","total":42,
            "byUser":[{"userId":"u1","userEmail":"leyla@cafe.az","count":30}],
            "anomalies":[{"userEmail":"rauf@cafe.az","severity":"high","reason":"3 PIN",
                          "detectedAt":"2026-12-16T09:00:00.000Z"},
                         {"userEmail":"rauf@cafe.az","severity":"medium","reason":"5 voids",
                          "detectedAt":"2026-12-16T10:00:00.000Z"}]}})"));
        // The two entries are opposites for the detail dialog: e1 has an actor, an address and a
        // device but no changes, while e2 has no actor, an empty device and changes holding a list
        // and a nested null.
        backend.onJson("GET", kLogsPath, 200, auditScreenJson(R"({"data":{"items":[
            {"id":"e1","action":"LOGIN","entityType":"auth","actorEmail":"leyla@cafe.az",
             "ipAddress":"10.0.0.7","userAgent":"till/2.8","createdAt":"2026-12-16T08:01:00.000Z"},
            {"id":"e2","action":"UPDATE","entityType":"order","entityId":"o-77",
             "changes":{"status":"PAID","total":12.5,"lines":[1,2],"meta":{"by":null}},
             "userAgent":"","createdAt":"2026-12-16T08:02:03.000Z"}],"total":2}})"));
        // This answer is a bare array. s1 has a user and no logout; s2 has no user object, so its
        // name must fall back to a question mark.
        backend.onJson("GET", kSessionsPath, 200, auditScreenJson(R"([
            {"id":"s1","userId":"u1","user":{"fullName":"Leyla","email":"leyla@cafe.az",
             "role":"CASHIER"},"loginAt":"2026-12-16T08:00:00.000Z","durationSec":125},
            {"id":"s2","userId":"u2","loginAt":"2026-12-16T06:00:00.000Z",
             "logoutAt":"2026-12-16T07:00:00.000Z","durationSec":3660}])"));
    }
    void TearDown() override
    {
        // Destroyed from the top down: the screen was built on the service, and the service on the
        // client.
        screen.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Call it after the answers for the first load are in place, since building and showing the
    // screen leads to those requests. The folder is given as a function and is not created here;
    // saving has to make it.
    void open()
    {
        screen = std::make_unique<AuditScreen>(AuditScreenDeps{
                .service = *service,
                .now = [] { return auditNow(); },
                .folder = [this] { return dir.filePath(QStringLiteral("exports")); },
                .back = {}});
        screen->resize(1366, 768);
        screen->show();
        ASSERT_TRUE(settle());
    }

    // Returns false if loading lasts past ten seconds. The condition is tested before any waiting,
    // so the action just taken must already have marked the screen as loading when it returns, or
    // this would pass too early. After a step that loads nothing it returns at once.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !screen->loading(); }, 10000);
    }

    // The list grows over the whole test, so callers compare sizes before and after a step, and
    // read first() as the opening load and last() as the latest.
    QList<RecordedRequest> requests(const QString &path) const { return backend.requestsTo(path); }

    QTemporaryDir dir;
    // Members are destroyed in reverse order of declaration, so the server and the folder outlive
    // the client, service and screen even if TearDown did not reset those.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuditService> service;
    std::unique_ptr<AuditScreen> screen;
};

// Checks auditPeriodStart on its own: today keeps the date, a week goes back seven days and a
// month goes back one calendar month, whatever the time of day.
TEST(AuditPeriodTest, EachPeriodStartsAtALocalMidnight)
{
    struct Case
    {
        const char *period;
        QDate today;
        QDate start;
    };
    // The month cases follow the overflow of calendar dates. One month before 31 March 2027 is 31
    // February; February has 28 days, so the 3 left over give 3 March. In the leap year 2028 it
    // has 29, giving 2 March. 31 December becomes 31 November, which is 1 December.
    const Case cases[] = {
            {"today", QDate(2026, 12, 16), QDate(2026, 12, 16)},
            {"week", QDate(2026, 12, 16), QDate(2026, 12, 9)},
            {"month", QDate(2026, 12, 16), QDate(2026, 11, 16)},
            // January looks back into December of the year before.
            {"month", QDate(2027, 1, 15), QDate(2026, 12, 15)},
            // A day the month before lacks runs on into the next month.
            {"month", QDate(2027, 3, 31), QDate(2027, 3, 3)},
            {"month", QDate(2028, 3, 31), QDate(2028, 3, 2)},
            {"month", QDate(2026, 12, 31), QDate(2026, 12, 1)},
            {"month", QDate(2026, 3, 1), QDate(2026, 2, 1)},
            {"week", QDate(2027, 1, 3), QDate(2026, 12, 27)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.period) + " " + c.today.toString(Qt::ISODate).toStdString());
        // The first and the last second of the day must give the same start, so the time part
        // cannot leak into the result.
        for (const QTime at : {QTime(0, 0), QTime(23, 59, 59)}) {
            const QDateTime start = auditPeriodStart(QString::fromLatin1(c.period),
                                                     QDateTime(c.today, at, Qt::LocalTime));
            EXPECT_EQ(start, QDateTime(c.start, QTime(0, 0), Qt::LocalTime));
        }
    }
}

TEST(AuditFiguresTest, TheSummaryCardsReadTheSummary)
{
    const auto summaryOf = [](const char *json) {
        return AuditSummary::fromJson(auditScreenJson(json).toObject());
    };
    struct Case
    {
        const char *what;
        const char *json;
        AuditSummaryFigures figures;
    };
    // The expected labels are put together from the translations, so these cases do not depend on
    // the wording. The suffix carries no leading space of its own, hence the one added here.
    const QString ops = QLatin1Char(' ') + t(tr::modAuditSummaryOpsSuffix);
    const QString pattern = t(tr::modAuditSummarySuspiciousPattern);
    const QString anomaly = R"({"detectedAt":"2026-12-16T09:00:00Z","severity":"%1"})";
    // Fills the template once per severity and joins the objects with commas; the result goes
    // between the square brackets of the JSON texts below.
    const auto anomalies = [&anomaly](const QStringList &severities) {
        QStringList parts;
        for (const QString &s : severities)
            parts << anomaly.arg(s);
        return parts.join(QLatin1Char(','));
    };
    // Case keeps bare pointers, so these byte arrays have to be named variables that live until
    // the loop is over; calling constData() on a temporary would leave the pointers dangling.
    const QByteArray highMedium = (QStringLiteral(R"({"from":"2026-12-16T00:00:00Z","total":7,
        "byUser":[{"userEmail":"leyla@cafe.az","count":5}],"anomalies":[)")
                                   + anomalies({"high", "medium"}) + QStringLiteral("]}"))
                                          .toUtf8();
    // The first user here has 3 operations and the second 9, which shows that the card takes the
    // first in the list and does not look for the largest count. There is also no total, which
    // must read as 0.
    const QByteArray lowLow = (QStringLiteral(R"({"from":"2026-12-16T00:00:00Z",
        "byUser":[{"count":3},{"userEmail":"b@x.az","count":9}],"anomalies":[)")
                               + anomalies({"low", "LOW"}) + QStringLiteral("]}"))
                                      .toUtf8();
    const Case cases[] = {
            {"two anomalies, one high",
             highMedium.constData(),
             {"7", "leyla", QStringLiteral("5") + ops, "2",
              QStringLiteral("1 ") + t(tr::modAuditSummaryCriticalSuffix), true}},
            {"a first user without e-mail, none high",
             lowLow.constData(),
             {"0", "—", QStringLiteral("3") + ops, "2", pattern, true}},
            {"nobody and nothing",
             R"({"from":"2026-12-16T00:00:00Z","byUser":[]})",
             {"0", "—", t(tr::modAuditSummaryNoUser), "0", pattern, false}},
            {"an e-mail without @",
             R"({"from":"2026-12-16T00:00:00Z","total":1.9,
              "byUser":[{"userEmail":"kassa","count":1}]})",
             {"1", "kassa", QStringLiteral("1") + ops, "0", pattern, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AuditSummaryFigures got = auditSummaryFigures(summaryOf(c.json));
        // Compared field by field, so a failure names the figure that is wrong.
        EXPECT_EQ(got.total, c.figures.total);
        EXPECT_EQ(got.firstUser, c.figures.firstUser);
        EXPECT_EQ(got.firstUserLabel, c.figures.firstUserLabel);
        EXPECT_EQ(got.anomalies, c.figures.anomalies);
        EXPECT_EQ(got.anomaliesLabel, c.figures.anomaliesLabel);
        EXPECT_EQ(got.anyAnomaly, c.figures.anyAnomaly);
    }
}

// Colours are compared with the theme's own values or with each other, not with fixed codes, so a
// change of palette does not break the test. An action without a look of its own, such as RESTORE,
// must fall back to grey.
TEST(AuditFiguresTest, ColoursAndChangesFollowTheirWords)
{
    const QColor red = AppTheme::color(Semantic::danger);
    const QColor grey = AppTheme::color(Semantic::neutral);
    EXPECT_EQ(auditActionLook(QStringLiteral("DELETE")).colour, red);
    EXPECT_EQ(auditActionLook(QStringLiteral("SOFT_DELETE")).icon,
              auditActionLook(QStringLiteral("DELETE")).icon);
    EXPECT_EQ(auditActionLook(QStringLiteral("PIN_LOGIN_FAIL")).colour, red);
    EXPECT_EQ(auditActionLook(QStringLiteral("LOGIN")).colour, AppTheme::accent());
    EXPECT_EQ(auditActionLook(QStringLiteral("CREATE")).colour, AppTheme::primary());
    EXPECT_EQ(auditActionLook(QStringLiteral("LOGOUT")).colour, grey);
    EXPECT_EQ(auditActionLook(QStringLiteral("login")).colour, grey) << "words are exact";
    EXPECT_EQ(auditActionLook(QStringLiteral("RESTORE")).colour, grey);
    EXPECT_EQ(auditActionLook(QStringLiteral("UPDATE")).colour,
              auditSeverityColour(QStringLiteral("low")));
    // RESTORE is in the list to prove that the fallback look, too, names an icon that exists.
    for (const char *action :
         {"LOGIN", "LOGOUT", "PIN_LOGIN_FAIL", "CREATE", "UPDATE", "DELETE", "RESTORE"})
        EXPECT_NE(AppIcons::named(auditActionLook(QString::fromLatin1(action)).icon).codepoint, 0u)
                << action;
    // The screen's own glyphs are in the icon font too (an unknown name draws nothing).
    for (const char *name : {"list", "login", "warning", "bolt", "person", "person_outline",
                             "inbox", "cloud_off", "download", "search", "manage_search"})
        EXPECT_NE(AppIcons::named(QString::fromLatin1(name)).codepoint, 0u) << name;

    EXPECT_EQ(auditSeverityColour(QStringLiteral("high")), red);
    EXPECT_NE(auditSeverityColour(QStringLiteral("medium")), red);
    // An empty word stands for an unknown severity; medium must differ both from that fallback and
    // from the red of high.
    EXPECT_NE(auditSeverityColour(QStringLiteral("medium")), auditSeverityColour({}));
    // Severity words are matched by exact case as well: HIGH in capitals gets the colour of low,
    // not red.
    EXPECT_EQ(auditSeverityColour(QStringLiteral("HIGH")),
              auditSeverityColour(QStringLiteral("low")));

    const QVariantMap changes =
            QJsonDocument::fromJson(R"({"status":"PAID","total":12.5,"count":3,"paid":true,
                "lines":[1,"a"],"meta":{"by":null,"n":2},"note":"  x  "})")
                    .object()
                    .toVariantMap();
    // QVariantMap keeps its keys sorted, which gives this order whatever order the JSON had.
    // Strings are written without quotes and with their spaces kept, 3 has no decimal part, and
    // lists and maps nested inside are written on one line.
    EXPECT_EQ(auditPrettyChanges(changes),
              QStringLiteral("count: 3\nlines: [1, a]\nmeta: {by: null, n: 2}\nnote:   x  \n"
                             "paid: true\nstatus: PAID\ntotal: 12.5"));
    EXPECT_EQ(auditPrettyChanges({}), QString());
}

TEST_F(AuditScreenTest, OpeningLoadsEachAreaOnceFromTheDaysStart)
{
    open();
    ASSERT_EQ(requests(kSummaryPath).size(), 1);
    ASSERT_EQ(requests(kLogsPath).size(), 1);
    ASSERT_EQ(requests(kSessionsPath).size(), 1);
    // Built from local midnight through the same function that writes the request, so the test
    // holds in whatever time zone it runs.
    const QString start = auditWireTime(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    // The summary is asked for by the name of the period, while the logs and the sessions are
    // asked for by its start time.
    EXPECT_EQ(requests(kSummaryPath).first().query.queryItemValue("period"), "today");
    const QUrlQuery logs = requests(kLogsPath).first().query;
    EXPECT_EQ(logs.queryItemValue("from"), start);
    // An unset filter has to be absent from the query, not sent with an empty value.
    EXPECT_FALSE(logs.hasQueryItem("action"));
    EXPECT_FALSE(logs.hasQueryItem("search"));
    EXPECT_EQ(requests(kSessionsPath).first().query.queryItemValue("from"), start);

    // The cards, then each tab's list as received.
    EXPECT_EQ(screen->findChild<ClampedText *>("auditCardValue0")->text(), "42");
    EXPECT_EQ(screen->findChild<ClampedText *>("auditCardValue1")->text(), "leyla");
    EXPECT_EQ(screen->findChild<ClampedText *>("auditCardValue2")->text(), "2");
    EXPECT_EQ(screen->findChild<QLabel *>("auditCardIcon2")->property("colour").value<QColor>(),
              AppTheme::color(Semantic::danger));
    auto *logs2 = screen->findChild<QListView *>("auditLogsList");
    ASSERT_TRUE(logs2->isVisibleTo(screen.get()));
    ASSERT_EQ(logs2->model()->rowCount(), 2);
    // The second entry has no actor e-mail, so the list names the system as the one who acted.
    EXPECT_TRUE(logs2->model()->index(1, 0).data().toString().contains(t(tr::modAuditSystemActor)));
    auto *tabs = screen->findChild<QTabBar *>("auditTabs");
    tabs->setCurrentIndex(1);
    auto *sessions = screen->findChild<QListView *>("auditSessionsList");
    ASSERT_TRUE(sessions->isVisibleTo(screen.get()));
    // 125 seconds are 2 whole minutes, the 5 left over are dropped, and no hours are written when
    // there are none. 3660 seconds are 1 hour and 1 minute. The texts are literal, so the test
    // needs Azerbaijani as the language in force.
    EXPECT_EQ(sessions->model()->index(0, 0).data().toString(), "Leyla · 2 dəq");
    EXPECT_EQ(sessions->model()->index(1, 0).data().toString(), "? · 1 saat 1 dəq");
    tabs->setCurrentIndex(2);
    auto *anomalies = screen->findChild<QListView *>("auditAnomaliesList");
    ASSERT_TRUE(anomalies->isVisibleTo(screen.get()));
    EXPECT_EQ(anomalies->model()->rowCount(), 2);
    // The word came as "high" on the wire; the list writes it in capitals.
    EXPECT_TRUE(anomalies->model()->index(0, 0).data().toString().startsWith("HIGH"));
    // Switching tabs asked for nothing.
    EXPECT_EQ(backend.requests().size(), 3);
}

TEST_F(AuditScreenTest, EachControlReloadsItsAreasAndTheCsvCarriesTheActionButNotTheSearch)
{
    open();
    const QString today = auditWireTime(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    const QString week = auditWireTime(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
    auto *search = screen->findChild<QLineEdit *>("auditSearch");
    auto *filter = screen->findChild<QComboBox *>("auditActionFilter");
    // One step of a sequence run on a single screen. The counts are what the step adds, and the
    // fields after them are the state expected afterwards, including what earlier steps left
    // behind.
    struct Case
    {
        const char *what;
        std::function<void()> act;
        int summaries, logs, sessions; // requests the step adds
        const char *period;
        const char *action;   // nullptr: none sent
        const char *searched; // nullptr: none sent
        QString from;
    };
    // Clears the field, types as a user would and confirms with Return. The steps expect one log
    // request in total, so neither clearing nor typing may send one.
    const auto typeSearch = [search](const char *text) {
        return [search, text] {
            search->clear();
            QTest::keyClicks(search, QString::fromUtf8(text));
            QTest::keyClick(search, Qt::Key_Return);
        };
    };
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is sent by hand with the same index.
    const auto choose = [filter](int item) {
        return [filter, item] {
            filter->setCurrentIndex(item);
            emit filter->activated(item);
        };
    };
    const auto tapChip = [this](const char *period) {
        return [this, period] {
            screen->findChild<QPushButton *>(QStringLiteral("auditPeriod_")
                                             + QString::fromLatin1(period))
                    ->click();
        };
    };
    // The order matters, since filters carry over: SOFT_DELETE chosen under today is still sent
    // after the week chip is pressed. Pressing the chip already chosen sends nothing, but
    // confirming an unchanged search asks the log again. A search of spaces is trimmed to nothing
    // and is then left out. Action and search touch the log alone, while a new period reloads the
    // three areas.
    const QList<Case> cases{
            {"the chosen chip again", tapChip("today"), 0, 0, 0, "today", nullptr, nullptr, today},
            {"a search, trimmed", typeSearch("  leyla@cafe.az "), 0, 1, 0, "today", nullptr,
             "leyla@cafe.az", today},
            {"the same search again", typeSearch("leyla@cafe.az"), 0, 1, 0, "today", nullptr,
             "leyla@cafe.az", today},
            {"spaces only", typeSearch("   "), 0, 1, 0, "today", nullptr, nullptr, today},
            {"deletions", choose(7), 0, 1, 0, "today", "DELETE", nullptr, today},
            {"voids are their own item", choose(6), 0, 1, 0, "today", "SOFT_DELETE", nullptr,
             today},
            {"a week", tapChip("week"), 1, 1, 1, "week", "SOFT_DELETE", nullptr, week},
            {"failed sign-ins", choose(3), 0, 1, 0, "week", "PIN_LOGIN_FAIL", nullptr, week},
            {"all again", choose(0), 0, 1, 0, "week", nullptr, nullptr, week},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before =
                std::make_tuple(requests(kSummaryPath).size(), requests(kLogsPath).size(),
                                requests(kSessionsPath).size());
        c.act();
        ASSERT_TRUE(settle());
        EXPECT_EQ(requests(kSummaryPath).size() - std::get<0>(before), c.summaries);
        EXPECT_EQ(requests(kLogsPath).size() - std::get<1>(before), c.logs);
        EXPECT_EQ(requests(kSessionsPath).size() - std::get<2>(before), c.sessions);
        EXPECT_EQ(screen->period(), QString::fromLatin1(c.period));
        // Two QDateTime values are equal when they mean the same instant, so the parsed wire time
        // may be in UTC and the screen's in local time.
        EXPECT_EQ(screen->periodStart(), QDateTime::fromString(c.from, Qt::ISODateWithMs));
        const QUrlQuery logs = requests(kLogsPath).last().query;
        EXPECT_EQ(logs.queryItemValue("from"), c.from);
        EXPECT_EQ(logs.hasQueryItem("action"), c.action != nullptr);
        if (c.action)
            EXPECT_EQ(logs.queryItemValue("action"), QString::fromLatin1(c.action));
        EXPECT_EQ(logs.hasQueryItem("search"), c.searched != nullptr);
        if (c.searched)
            EXPECT_EQ(logs.queryItemValue("search"), QString::fromUtf8(c.searched));
        if (c.sessions)
            EXPECT_EQ(requests(kSessionsPath).last().query.queryItemValue("from"), c.from);
        if (c.summaries)
            EXPECT_EQ(requests(kSummaryPath).last().query.queryItemValue("period"),
                      QString::fromLatin1(c.period));

        // The CSV asks for the same period and action, never the search.
        backend.on(
                "GET", kCsvPath,
                FakeResponse{.status = 200, .body = "\"id\"\n\"e1\"\n", .contentType = "text/csv"});
        screen->exportCsv();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->exporting(); }, 10000));
        // Each step exports once, so the last recorded request is the one from this step.
        const QUrlQuery csv = requests(kCsvPath).last().query;
        EXPECT_EQ(csv.queryItemValue("from"), c.from);
        EXPECT_EQ(csv.hasQueryItem("action"), c.action != nullptr);
        if (c.action)
            EXPECT_EQ(csv.queryItemValue("action"), QString::fromLatin1(c.action));
        EXPECT_FALSE(csv.hasQueryItem("search"));
    }
}

TEST_F(AuditScreenTest, OnlyTheNewestSearchIsShownWhenAnOlderAnswerComesLast)
{
    open();
    // The row's id repeats the search it answers, so the row shown tells which request it came
    // from. The answer to "slow" is held back until releaseHeld().
    backend.on("GET", kLogsPath, [](const RecordedRequest &request) {
        const QString search = request.query.queryItemValue("search");
        FakeResponse answer{.status = 200, .body = logsOf({search})};
        answer.held = search == QLatin1String("slow");
        return answer;
    });
    screen->submitSearch(QStringLiteral("slow"));
    // The first request must have reached the server before the second is sent; otherwise the
    // order of the two would be left to chance.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 10000));
    screen->submitSearch(QStringLiteral("quick"));
    // The slow answer is still held here, so loading has to end with the newer one alone.
    ASSERT_TRUE(settle());
    backend.releaseHeld();
    // The held answer goes out now; a load asked after it is answered after it.
    screen->loadSessions();
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend.heldCount(), 0);
    ASSERT_EQ(screen->logs().size(), 1);
    EXPECT_EQ(screen->logs().first().id, "quick");
}

TEST_F(AuditScreenTest, AFailedLoadShowsItsFailureAndRetryUnlessItsContentStillFits)
{
    // Replaced before open(), so that the very first load of the sessions fails and there is
    // nothing older to keep.
    backend.onJson("GET", kSessionsPath, 503, QJsonObject{{"message", "down"}});
    open();
    // The first load failed: the failure and a retry, not an empty list.
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(1);
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditSessionsFailure"));
    EXPECT_FALSE(auditFaceShown(screen.get(), "auditSessionsEmpty"));
    EXPECT_FALSE(auditVisibleLabel(screen.get(), "auditSessionsFailureText").isEmpty());
    // The other areas are untouched by it.
    EXPECT_EQ(screen->logs().size(), 2);

    backend.onJson("GET", kSessionsPath, 200, auditScreenJson(R"([{"id":"s9","userId":"u9",
                       "loginAt":"2026-12-16T08:00:00.000Z"}])"));
    screen->findChild<QPushButton *>("auditSessionsRetry")->click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditSessionsList"));
    ASSERT_EQ(screen->sessions().size(), 1);
    EXPECT_EQ(requests(kSummaryPath).size(), 1) << "the retry reloads its own area only";

    // The same period failing again keeps what is shown.
    backend.onJson("GET", kSessionsPath, 500, QJsonObject{});
    backend.onJson("GET", kLogsPath, 500, QJsonObject{});
    backend.onJson("GET", kSummaryPath, 500, QJsonObject{});
    // The period and the filter are as before, so the rows on screen still answer the question
    // asked: one session, two operations and the summary must survive the three failures.
    screen->refreshAll();
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->sessions().size(), 1);
    EXPECT_EQ(screen->logs().size(), 2);
    ASSERT_TRUE(screen->summary());
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditSessionsList"));

    // Another period failing: the old period's rows would pass for the new
    // one's, so the areas empty and say why.
    screen->choosePeriod(QStringLiteral("month"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen->sessions().isEmpty());
    EXPECT_TRUE(screen->logs().isEmpty());
    EXPECT_FALSE(screen->summary());
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditSessionsFailure"));
    EXPECT_FALSE(screen->findChild<QWidget *>("auditCards")->isVisibleTo(screen.get()));
    // The anomalies have no request of their own; they come with the summary, so its failure is
    // what this tab shows.
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(2);
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditAnomaliesFailure"));
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(0);
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditLogsFailure"));

    // A filter change failing empties the operations too.
    backend.onJson("GET", kLogsPath, 200,
                   QJsonValue(QJsonDocument::fromJson(logsOf({"m1"})).object()));
    // Brings in one row first, so that the empty list further down is the work of the failed
    // filter change and not left over from the month.
    screen->loadLogs();
    ASSERT_TRUE(settle());
    ASSERT_EQ(screen->logs().size(), 1);
    backend.onJson("GET", kLogsPath, 500, QJsonObject{});
    // The period stays the same this time. The row m1 was loaded without an action filter, so
    // keeping it would present it as a match for the new one.
    screen->chooseAction(1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen->logs().isEmpty());
    EXPECT_TRUE(auditFaceShown(screen.get(), "auditLogsFailure"));
}

TEST_F(AuditScreenTest, TheDetailShowsEveryRowItHasAndOnlyThose)
{
    open();
    auto *list = screen->findChild<QListView *>("auditLogsList");
    // A tap on the second tile: no actor, an empty device, changes.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // An item view receives mouse events on its viewport, and visualRect() is in the viewport's
    // coordinates, so the click is sent there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("auditDetail"));
    ASSERT_NE(dialog, nullptr);
    QWidget *content = dialog->content();
    // The title joins the translated action with the translated kind of record, here UPDATE and
    // order.
    EXPECT_EQ(content->findChild<DataLabel *>("dialogTitle")->text(), "Yeniləndi · Sifariş");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailDate")->text(),
              QDateTime::fromString("2026-12-16T08:02:03.000Z", Qt::ISODateWithMs)
                      .toLocalTime()
                      .toString("dd.MM.yyyy HH:mm:ss"));
    // The dialog puts a dash for an entry without an actor, unlike the list, which names the
    // system.
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailUser")->text(), "—");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailEntityId")->text(), "o-77");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailIp")->text(), "—");
    // An empty device has no row at all, whereas an absent address keeps its row with a dash.
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailDevice"), nullptr);
    auto *changes = content->findChild<DataLabel *>("auditDetailChanges");
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(changes->text(), "lines: [1, 2]\nmeta: {by: null}\nstatus: PAID\ntotal: 12.5");
    EXPECT_TRUE(changes->textInteractionFlags() & Qt::TextSelectableByMouse);
    content->findChild<QPushButton *>("auditDetailClose")->click();
    // The next dialog has the same name, so this one must be gone before the search below, which
    // could otherwise find the old one.
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogOnScreen(0) == nullptr; }, 5000));

    // The first: every row, no changes heading.
    screen->showDetail(screen->logs().first());
    dialog = dialogOnScreen(5000, QStringLiteral("auditDetail"));
    ASSERT_NE(dialog, nullptr);
    content = dialog->content();
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailUser")->text(), "leyla@cafe.az");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailEntityId")->text(), "—");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailIp")->text(), "10.0.0.7");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailDevice")->text(), "till/2.8");
    EXPECT_EQ(content->findChild<DataLabel *>("auditDetailChanges"), nullptr);
    // The heading is looked for by its text among the labels: without changes, neither the text
    // nor its heading may be left in the dialog.
    for (auto *label : content->findChildren<DataLabel *>())
        EXPECT_NE(label->text(), t(tr::modAuditDetailChanges));
    dialog->closeWith(QVariant());
}

TEST_F(AuditScreenTest, TheCsvIsSavedWholeForTheOwnerAndItsPathCopied)
{
    // Quoted fields, a defused formula cell, a line break inside a field and
    // more than one network read's worth.
    QByteArray csv = "\"createdAt\",\"actorEmail\",\"action\",\"changes\"\n";
    // A row is up to 69 bytes long, so 3000 of them come to about 200 KB, and a save that stopped
    // after the first part to arrive would be caught by the comparison.
    for (int i = 0; i < 3000; ++i)
        csv += "\"2026-12-16T08:00:00.000Z\",\"l" + QByteArray::number(i)
                + "@cafe.az\",\"CREATE\",\"'=SUM(A1)\nnext\"\n";
    backend.on("GET", kCsvPath,
               FakeResponse{.status = 200, .body = csv, .contentType = "text/csv"});
    open();
    screen->chooseAction(4);
    ASSERT_TRUE(settle());
    screen->exportCsv();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->exporting(); }, 10000));
    const QString path = QGuiApplication::clipboard()->text();
    // The name is made from the fixed clock, 16 December 2026 at 14:35:00.
    EXPECT_EQ(path, dir.filePath(QStringLiteral("exports/audit-2026-12-16-143500.csv")));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so a changed line ending anywhere would show as a
    // difference.
    EXPECT_EQ(saved.readAll(), csv);
    // Masks out the rights of the group and of others and expects none to remain; the owner's own
    // rights are not looked at here.
    EXPECT_EQ(saved.permissions()
                      & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                         | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(requests(kCsvPath).last().query.queryItemValue("action"), "CREATE");
    ASSERT_NE(TopToast::current(), nullptr);

    // A failed fetch writes nothing and says so.
    QFile::remove(path);
    backend.onJson("GET", kCsvPath, 403, QJsonObject{{"message", "forbidden"}});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    screen->exportCsv();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->exporting(); }, 10000));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    // The folder as a whole must be empty, so a partly written file under another name would be
    // noticed too.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("exports"))).entryList(QDir::Files).isEmpty());
}

} // namespace

// This test stands after the unnamed namespace has closed, but the names declared inside it stay
// usable to the end of the file.
TEST_F(AuditScreenTest, PullingAListDownReloadsThatListOnly)
{
    open();
    struct Case
    {
        int tab;
        const char *list;
        int distance;
        int logs, sessions; // requests the drag adds
    };
    // Well past the threshold, so the drag must trigger a reload; the second case stops at half
    // the threshold and must trigger none.
    const int enough = 3 * PullToReload::kThreshold;
    const Case cases[] = {
            {0, "auditLogsList", enough, 1, 0},
            {0, "auditLogsList", PullToReload::kThreshold / 2, 0, 0},
            {1, "auditSessionsList", enough, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.distance));
        // The list has to be on the chosen tab before it can be dragged, and the counts are taken
        // afterwards, so they measure the drag alone.
        screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(c.tab);
        const auto logs = requests(kLogsPath).size();
        const auto sessions = requests(kSessionsPath).size();
        const auto summaries = requests(kSummaryPath).size();
        auto *list = screen->findChild<QListView *>(QString::fromLatin1(c.list));
        ASSERT_TRUE(pullDown(list, c.distance));
        ASSERT_TRUE(settle());
        // Once the load is over the pull indicator must have stopped as well, or it would go on
        // running above a finished list.
        EXPECT_FALSE(list->findChild<PullToReload *>()->isRunning());
        EXPECT_EQ(requests(kLogsPath).size() - logs, c.logs);
        EXPECT_EQ(requests(kSessionsPath).size() - sessions, c.sessions);
        EXPECT_EQ(requests(kSummaryPath).size(), summaries);
        // A drag is no tap: no detail opened under the finger.
        EXPECT_EQ(dialogOnScreen(0), nullptr);
    }
}
