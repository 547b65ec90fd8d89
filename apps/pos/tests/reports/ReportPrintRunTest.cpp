// A report print run end to end below the dialog: the sections fetched from a
// fake server, the thermal content printed by the real printer road to fake
// raw printers (decoded back to its lines), the A4 page saved with its policy
// and note and handed to a stand-in opener, and the plain-text fallback.
#include "EscPosDecoder.h"
#include "FakeBackend.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/reports/ReportPrintRun.h"
#include "core/reports/ReportsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "printing/PrintJournal.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

using namespace std::chrono_literals;

// Runs whole report prints and checks what comes out: lines at the printers, files in a temporary
// folder, paths handed to the opener, and the outcome's flags and message. The fixture answers the
// report requests with a small set of figures and builds the client, the database and then the
// service on both. A test gets its callbacks from sources() and its settings from job(), and
// passes both to runReportPrint(). Where it needs a different answer, it registers that one over
// the fixture's.
const QString kPrintApi = QStringLiteral("/api/v1");

// Holds what a print run touches, new for each test. The callbacks made by sources() point back
// into this object, so a run has to finish before the fixture goes; the tests see to that by
// waiting for it.
class ReportPrintRunTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kPrintApi,
                                          programSecureStorage());
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        service = std::make_unique<ReportsService>(*api, *db);
        network.connectTimeout = 3000ms;
        // Returns at once, so the pauses between attempts to reach a printer take no test time.
        network.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // The figures agree with each other: 1234.5 over two paid orders is an average of 617.25.
        // Tests look for 1234.50 in the printed and the saved text.
        backend.onJson("GET", kPrintApi + "/reports/dashboard", 200,
                       QJsonDocument::fromJson(R"({"data":{"totalOrders":3,"paidOrders":2,
                           "voidOrders":1,"openOrders":0,"totalRevenue":1234.5,"avgTicket":617.25,
                           "totalDiscount":0,"totalVat":0}})")
                               .object());
        backend.onJson("GET", kPrintApi + "/reports/top-products", 200,
                       QJsonDocument::fromJson(R"([{"name":"Şah plov","quantity":2,"revenue":37}])")
                               .array());
        backend.onJson("GET", kPrintApi + "/reports/payment-breakdown", 200,
                       QJsonDocument::fromJson(R"([{"method":"CASH","count":2,"amount":1234.5}])")
                               .array());
    }
    void TearDown() override
    {
        // The service was built on both the client and the database, so it goes before them. The
        // database is released here, while the temporary folder with its file still exists.
        service.reset();
        db.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Connects a run to the test's world: targets as given, printing through the program's own
    // dispatch with this fixture's network settings, files under "docs" in the temporary folder.
    // The target text is copied into the callback, which is called after this method has returned.
    ReportPrintSources sources(QString targets)
    {
        return ReportPrintSources{
                .thermalTarget =
                        [targets] {
                            return std::pair<QString, int>{targets, 80};
                        },
                .send =
                        [this](QString t, QJsonArray content, int width) {
                            return programPrintDispatch().send(std::move(t), std::move(content),
                                                               width, network);
                        },
                .open =
                        [this](const QString &path) {
                            // Nothing is really opened; the path is noted and success reported, so
                            // tests can tell which file the user would have seen.
                            opened << path;
                            return true;
                        },
                .folder = [this] { return dir.filePath(QStringLiteral("docs")); }};
    }

    // The clock is fixed at 14:35 on 6 March 2024, which gives the "2024-03-06-1435" in the file
    // names the tests expect.
    ReportPrintJob job(ReportPrintFormat format, QString note = {})
    {
        return ReportPrintJob{.format = format,
                              .note = std::move(note),
                              .restaurantName = QStringLiteral("Dəniz"),
                              .periodLabel = QStringLiteral("6 mart 2024"),
                              .start = QDateTime(QDate(2024, 3, 6), QTime(0, 0)),
                              .end = QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59, 999)),
                              .now = QDateTime(QDate(2024, 3, 6), QTime(14, 35))};
    }

    // A file that can't be opened reads as empty text.
    static QString readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ReportsService> service;
    QStringList opened;
    // The network printers' transport of the prints a test makes.
    PrintDispatch::NetworkSettings network;
};

// Each printer also gets its entry in the terminal's print journal.
TEST_F(ReportPrintRunTest, ThermalReachesEveryPrinterAndKeepsItsTextCopy)
{
    FakeRawPrinter first;
    FakeRawPrinter second;
    const QString firstTarget = QStringLiteral("network:127.0.0.1:%1").arg(first.port());
    const QString secondTarget = QStringLiteral("network:127.0.0.1:%1").arg(second.port());
    // Several printers are given as one text, separated by a bar.
    const QString targets = firstTarget + QLatin1Char('|') + secondTarget;
    // The journal belongs to the whole program, so entries from earlier tests would otherwise be
    // counted here.
    programPrintJournal().clear();
    const ReportPrintOutcome outcome = waitOrThrow(
            runReportPrint(*service, sources(targets), job(ReportPrintFormat::thermal)));
    EXPECT_TRUE(outcome.close);
    EXPECT_TRUE(outcome.success) << outcome.message.toStdString();
    // The printers receive on their own side, and their jobs may finish after the run has
    // returned. Reading the lines before both are done could catch half a receipt.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return first.finishedCount() == 1 && second.finishedCount() == 1; }, 10000));
    const QStringList lines = printedLines(first.connections().value(0));
    EXPECT_EQ(lines, printedLines(second.connections().value(0)));
    QStringList journalled;
    for (const PrintJob &entry : programPrintJournal().jobs()) {
        EXPECT_TRUE(entry.ok) << entry.target.toStdString();
        journalled << entry.target;
    }
    // Both lists are sorted because the order in which the two printers get their entries is not
    // part of the rule.
    journalled.sort();
    QStringList expectedTargets{firstTarget, secondTarget};
    expectedTargets.sort();
    EXPECT_EQ(journalled, expectedTargets);
    // The paper carries plain Latin letters: "Dəniz" prints as "Deniz", "Şah plov" as "Sah plov",
    // and the amount is followed by AZN. A line has to contain the text, not equal it, so centring
    // and padding around it don't matter.
    for (const QString &expected :
         {QStringLiteral("Deniz"), QStringLiteral("SATIS HESABATI"), QStringLiteral("6 mart 2024"),
          QStringLiteral("Dovriyye             1234.50 AZN"), QStringLiteral("Sifaris"),
          QStringLiteral("CASH (2)             1234.50 AZN"), QStringLiteral("1. Sah plov"),
          QStringLiteral("Velmora")})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const QString &l) { return l.contains(expected); }))
                << expected.toStdString() << "\n"
                << lines.join('\n').toStdString();
    // The saved copy is its own text with its own heading, and keeps characters such as the long
    // dash that the heading check looks for.
    const QString copy =
            readFile(dir.filePath(QStringLiteral("docs/hesabat-thermal-2024-03-06-1435.txt")));
    EXPECT_TRUE(copy.startsWith(QString(32, '=') + QStringLiteral("\n    Velmora — Hesabat\n")));
    // Masks the two read bits and compares with none set: a report holds takings, so neither the
    // group nor others may read the file.
    EXPECT_EQ(QFile(dir.filePath(QStringLiteral("docs/hesabat-thermal-2024-03-06-1435.txt")))
                              .permissions()
                      & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(ReportPrintRunTest, APrinterDownOrNoneIsAFailureWithTheCopyKept)
{
    FakeRawPrinter up;
    // Its address is a real target, but connections to it are refused.
    FakeRawPrinter down({.mode = FakeRawPrinterMode::refuse});
    const QString targets = QStringLiteral("network:127.0.0.1:%1|network:127.0.0.1:%2")
                                    .arg(up.port())
                                    .arg(down.port());
    const ReportPrintOutcome partly = waitOrThrow(
            runReportPrint(*service, sources(targets), job(ReportPrintFormat::thermal)));
    // The two flags are independent. The dialog may close because the copy was saved, yet one
    // printer out of two failing already makes the print a failure.
    EXPECT_TRUE(partly.close);
    EXPECT_FALSE(partly.success);
    EXPECT_EQ(partly.message, QStringLiteral("Termal printerə çap alınmadı — printeri yoxlayın."));

    // A target of nothing but spaces counts as no printer, and the message then says where to set
    // one instead of asking to check it.
    const ReportPrintOutcome none = waitOrThrow(runReportPrint(
            *service, sources(QStringLiteral("   ")), job(ReportPrintFormat::thermal)));
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.message,
              QStringLiteral("Termal printer təyin olunmayıb (Çap Mərkəzi → Hesabatlar)."));
    EXPECT_TRUE(QFile::exists(
            dir.filePath(QStringLiteral("docs/hesabat-thermal-2024-03-06-1435.txt"))));

    // A fetch that fails keeps the dialog open and prints nothing.
    backend.onJson("GET", kPrintApi + "/reports/dashboard", 500, QJsonObject{});
    const ReportPrintOutcome failed = waitOrThrow(
            runReportPrint(*service, sources(targets), job(ReportPrintFormat::thermal)));
    EXPECT_FALSE(failed.close);
    EXPECT_FALSE(failed.success);
}

TEST_F(ReportPrintRunTest, TheA4PageGetsItsPolicyFirstAndTheNoteAsText)
{
    // The <hr class="rule"> marks the place where the note goes in, so the page must contain it
    // for this test.
    backend.on("GET", kPrintApi + "/reports/print",
               FakeResponse{.status = 200,
                            .body = "<!doctype html><html><head><title>R</title></head><body>"
                                    "<h1>R</h1><hr class=\"rule\"><p>x</p></body></html>",
                            .contentType = "text/html"});
    const ReportPrintOutcome outcome = waitOrThrow(
            runReportPrint(*service, sources(QString()),
                           job(ReportPrintFormat::a4, QStringLiteral("<b>Aysel</b> & co"))));
    EXPECT_TRUE(outcome.success);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("hesabat-a4-2024-03-06-1435.html")));
    const QString page = readFile(opened[0]);
    // The policy must be the first thing inside <head>, ahead of <title>, because a policy in a
    // meta tag does not cover content that comes before it.
    EXPECT_TRUE(page.startsWith(QStringLiteral(
            "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\"")));
    // The note is shown as typed, with its markup turned into entities, the slash included. Its
    // block ends right before the paragraph that followed the rule.
    EXPECT_TRUE(
            page.contains(QStringLiteral("&lt;b&gt;Aysel&lt;&#47;b&gt; &amp; co</div><p>x</p>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>Aysel")));
}

TEST_F(ReportPrintRunTest, WithoutAPageTheTextStandsIn)
{
    struct Case
    {
        const char *what;
        FakeResponse answer;
    };
    // A refusal and a page of blanks are treated alike, so status 200 alone doesn't make an answer
    // a usable page.
    const QList<Case> cases{
            {"refused", FakeResponse{.status = 404, .body = "{}"}},
            {"blank", FakeResponse{.status = 200, .body = "  \n ", .contentType = "text/html"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through the whole loop, so the path from the previous case has to go
        // before the count is checked.
        opened.clear();
        backend.on("GET", kPrintApi + "/reports/print", c.answer);
        const ReportPrintOutcome outcome = waitOrThrow(
                runReportPrint(*service, sources(QString()), job(ReportPrintFormat::a4)));
        EXPECT_TRUE(outcome.success);
        ASSERT_EQ(opened.size(), 1);
        // The ending shows which way was taken: .txt for the text that stands in, .html for a page
        // from the server.
        EXPECT_TRUE(opened[0].endsWith(QStringLiteral("hesabat-a4-2024-03-06-1435.txt")));
        // The message ends with the full path, so the user can find the file.
        EXPECT_TRUE(outcome.message.endsWith(opened[0]));
        // Unlike the thermal lines, the file keeps the Azerbaijani letters and the manat sign.
        EXPECT_TRUE(readFile(opened[0]).contains(QStringLiteral("  Dövriyyə:       1234.50 ₼\n")));
    }
    // A page without the rule is saved and opened without the note.
    opened.clear();
    backend.on("GET", kPrintApi + "/reports/print",
               FakeResponse{.status = 200,
                            .body = "<html><body>x</body></html>",
                            .contentType = "text/html"});
    waitOrThrow(runReportPrint(*service, sources(QString()),
                               job(ReportPrintFormat::a4, QStringLiteral("note"))));
    ASSERT_EQ(opened.size(), 1);
    // With no rule there is no place for the note, so it is left out and the page is still opened.
    EXPECT_FALSE(readFile(opened[0]).contains(QStringLiteral("Qeyd:")));
}

} // namespace
