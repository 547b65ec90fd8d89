// Printers of the system's print service (CUPS): raw jobs, the queue list and
// the diagnostics state, against a disposable cupsd whose queues send to
// FakeRawPrinter; the state mapping and its texts as tables.
#include "DisposableCupsd.h"
#include "FakeRawPrinter.h"

#include "printing/CupsPrinterState.h"
#include "printing/NativePrinter.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::printing;

namespace {

using S = WinPrinterStatus;

// The one text for a printer that does not exist. It is the same on CUPS, although it speaks of
// Windows.
const QString kNotFound = QStringLiteral("Windows-da bu printer tapılmadı");

TEST(CupsStatusBits, StateAndReasonsMapOntoTheBits)
{
    struct Case
    {
        const char *name;
        // The IPP printer state: 3 is idle, 4 is processing, 5 is stopped.
        int state;
        // IPP reason keywords, each of which may end in the severity "-report", "-warning" or
        // "-error".
        QStringList reasons;
        int bits;
    };
    // The bits from the state and from every reason are combined. The severity is ignored when the
    // keyword is matched, but "-error" adds kError: "media-jam-error" while processing gives busy,
    // paper jam and error. Keywords must match as a whole, so "media-empty-soon" sets nothing, and
    // an unknown keyword such as "cover-open-error" sets kError alone.
    const QList<Case> cases{
            {"idle, none", 3, {QStringLiteral("none")}, 0},
            {"idle, no reasons", 3, {}, 0},
            {"processing is busy", 4, {QStringLiteral("none")}, S::kBusy},
            {"stopped is paused", 5, {}, S::kPaused},
            {"paused reason", 3, {QStringLiteral("paused")}, S::kPaused},
            {"stopped and paused", 5, {QStringLiteral("paused")}, S::kPaused},
            {"offline report", 3, {QStringLiteral("offline-report")}, S::kOffline},
            {"media empty", 3, {QStringLiteral("media-empty")}, S::kPaperOut},
            {"media empty warning", 3, {QStringLiteral("media-empty-warning")}, S::kPaperOut},
            {"media empty error",
             3,
             {QStringLiteral("media-empty-error")},
             S::kPaperOut | S::kError},
            {"media jam",
             4,
             {QStringLiteral("media-jam-error")},
             S::kBusy | S::kPaperJam | S::kError},
            {"door open", 3, {QStringLiteral("door-open-report")}, S::kDoorOpen},
            {"toner empty", 3, {QStringLiteral("toner-empty-warning")}, S::kNoToner},
            {"marker supply empty",
             3,
             {QStringLiteral("marker-supply-empty-error")},
             S::kNoToner | S::kError},
            {"output area full", 3, {QStringLiteral("output-area-full")}, S::kOutputBinFull},
            {"spool area full", 3, {QStringLiteral("spool-area-full-report")}, S::kOutOfMemory},
            {"any other error", 3, {QStringLiteral("cover-open-error")}, S::kError},
            {"low is not empty",
             3,
             {QStringLiteral("media-low-warning"), QStringLiteral("toner-low-report")},
             0},
            {"a word containing a keyword", 3, {QStringLiteral("media-empty-soon")}, 0},
            {"other reasons", 3, {QStringLiteral("connecting-to-device")}, 0},
            {"several",
             5,
             {QStringLiteral("offline-report"), QStringLiteral("media-empty-error"),
              QStringLiteral("paused")},
             S::kPaused | S::kOffline | S::kPaperOut | S::kError},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cupsStatusBits(c.state, c.reasons), c.bits) << c.name;
}

TEST(WinPrinterStatus, IssuesInTheFixedOrder)
{
    struct Case
    {
        const char *name;
        S status;
        QStringList issues;
    };
    // A printer that was not found reports only that, whatever its bits say. The status -1 stands
    // for an unreadable state and must be handled before the bits are tested, because as a bit
    // pattern it has every bit set and would list every problem. The texts follow a fixed order,
    // not the order of the flags: kPaused is written first below, yet its text comes next to last.
    const QList<Case> cases{
            {"not found", {.found = false}, {kNotFound}},
            {"not found wins over bits", {.found = false, .status = S::kOffline}, {kNotFound}},
            {"fine", {.found = true, .status = 0}, {}},
            {"unreadable", {.found = true, .status = -1}, {}},
            {"bits without a text", {.found = true, .status = 0x4 | 0x20}, {}},
            {"offline before paper out",
             {.found = true, .status = S::kPaperOut | S::kOffline},
             {QStringLiteral("Offline (qoşulu deyil / söndürülüb)"),
              QStringLiteral("Kağız bitib")}},
            {"every bit",
             {.found = true,
              .status = S::kPaused | S::kError | S::kPaperJam | S::kPaperOut | S::kPaperProblem
                      | S::kOffline | S::kBusy | S::kOutputBinFull | S::kNotAvailable | S::kNoToner
                      | S::kUserIntervention | S::kOutOfMemory | S::kDoorOpen},
             {QStringLiteral("Offline (qoşulu deyil / söndürülüb)"),
              QStringLiteral("Printer xətası"), QStringLiteral("Kağız bitib"),
              QStringLiteral("Kağız sıxışıb"), QStringLiteral("Kağız problemi"),
              QStringLiteral("Qapaq açıq"), QStringLiteral("Toner/boya bitib"),
              QStringLiteral("Yaddaş çatmır"), QStringLiteral("Çıxış qabı doludur"),
              QStringLiteral("Əl ilə müdaxilə lazımdır"), QStringLiteral("Əlçatan deyil"),
              QStringLiteral("Dayandırılıb (paused)"), QStringLiteral("Məşğuldur")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status.issues(), c.issues) << c.name;
}

TEST(CupsQueueName, OnlyNamesCupsCouldHave)
{
    // Letters outside ASCII are allowed; blanks, control characters, slashes, backslashes, quotes,
    // "#" and "?" are not. The length limit lies between 127 and 128 characters. The name ending
    // in a line break catches a pattern whose "$" would also match just before a final line break.
    const QList<std::pair<QString, bool>> cases{
            {QStringLiteral("Kitchen"), true},
            {QStringLiteral("Bar_2-EPSON.local"), true},
            {QStringLiteral("Aysel's"), false},
            {QStringLiteral("Kitchen?"), false},
            {QStringLiteral("Mətbəx"), true},
            {QString(127, u'p'), true},
            {QString(128, u'p'), false},
            {QString(), false},
            {QStringLiteral("Kitchen 1"), false},
            {QStringLiteral("Kitchen\t1"), false},
            {QStringLiteral("Kitchen\n"), false},
            {QStringLiteral("../classes/Bar"), false},
            {QStringLiteral("Kitchen\\1"), false},
            {QStringLiteral("Kitchen#1"), false},
            {QStringLiteral("Kitchen\x7f"), false},
    };
    for (const auto &[name, valid] : cases)
        EXPECT_EQ(isCupsQueueName(name), valid) << name.toStdString();
}

// Points libcups at an address where nothing listens while it lives.
class NoPrintService
{
public:
    // The old value is read in the initialiser list, before the body overwrites the variable. Both
    // settings are needed: cupsSetServer() affects only the calling thread, while the variable is
    // what libcups reads when another thread starts using it.
    NoPrintService()
        : m_previous(qgetenv("CUPS_SERVER"))
        , m_hadPrevious(qEnvironmentVariableIsSet("CUPS_SERVER"))
    {
        const QByteArray server = "127.0.0.1:" + QByteArray::number(m_refused.port());
        qputenv("CUPS_SERVER", server);
        cupsSetServer(server.constData());
    }
    // Puts the environment back for the tests that follow, and the null server makes libcups look
    // up its default again.
    ~NoPrintService()
    {
        if (m_hadPrevious)
            qputenv("CUPS_SERVER", m_previous);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

private:
    FakeRawPrinter m_refused{{.mode = FakeRawPrinter::Mode::refuse}};
    QByteArray m_previous;
    // Needed because qgetenv() returns the same empty value for a variable that is unset and one
    // that is set to nothing.
    bool m_hadPrevious;
};

// With no print service each call must return its plain failure value: false, an empty list, or a
// default status.
TEST(NativePrinterWithoutService, EveryCallFailsQuietly)
{
    NoPrintService none;
    EXPECT_FALSE(NativePrinter::rawPrint(QStringLiteral("Kitchen"), QByteArray("\x1B@", 2)));
    EXPECT_TRUE(NativePrinter::listSystemPrinters().isEmpty());
    const S status = NativePrinter::printerStatus(QStringLiteral("Kitchen"));
    // A default status means "not found", so an unreachable service looks the same to the caller
    // as an unknown printer.
    EXPECT_EQ(status, S{});
    EXPECT_EQ(status.issues(), QStringList{kNotFound});
}

// Every test gets a cupsd of its own, so queues and jobs from one test cannot show up in another.
class NativePrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Where the CUPS programs are not installed, the tests are skipped instead of failing; a
        // skip or fatal failure in SetUp() also keeps the test body from running.
        if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        m_cupsd = std::make_unique<DisposableCupsd>();
        ASSERT_TRUE(m_cupsd->isRunning()) << m_cupsd->error().toStdString();
    }

    // Returns void because the ASSERT macros can only be used in such functions.
    void addQueue(const QString &name, quint16 port)
    {
        ASSERT_TRUE(m_cupsd->addRawQueue(name, port)) << m_cupsd->lastToolOutput().toStdString();
    }

    // The printer's connections once `count` of them have ended (at most 20 s).
    QList<QByteArray> waitForJobs(const FakeRawPrinter &printer, int count)
    {
        // The result is dropped on purpose: after a timeout the next check fails and adds the end
        // of the cupsd log. QTest::qWaitFor() keeps processing events while it waits.
        static_cast<void>(QTest::qWaitFor([&] { return printer.finishedCount() >= count; }, 20000));
        // Compares for equality, so a job that arrives in more connections than expected fails as
        // well as one that never arrives.
        EXPECT_EQ(printer.finishedCount(), count) << m_cupsd->errorLog().right(3000).toStdString();
        return printer.connections();
    }

    // Created in SetUp() only once the programs are known to exist, and destroyed after the
    // printers that are local to the test body.
    std::unique_ptr<DisposableCupsd> m_cupsd;
};

TEST_F(NativePrinterTest, RawJobReachesThePrinterByteForByte)
{
    FakeRawPrinter printer;
    addQueue(QStringLiteral("Kitchen"), printer.port());
    // Every byte value, and more than one write's worth.
    QByteArray bytes;
    // 600 rounds of 256 values make 153600 bytes. The data includes NUL, line breaks and ESC, so
    // any conversion or text handling on the way would change it.
    for (int round = 0; round < 600; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    }
    ASSERT_TRUE(NativePrinter::rawPrint(QStringLiteral("Kitchen"), bytes));
    const QList<QByteArray> received = waitForJobs(printer, 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received.first() == bytes) << received.first().size() << " of " << bytes.size();

    // One raw job titled as the program.
    cups_job_t *jobs = nullptr;
    // Asks for finished jobs too, since this one has already been delivered by now; the 0 means
    // jobs of any user.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Kitchen", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(jobs[0].title, "Velmora");
    // The raw format tells CUPS to pass the data on without filtering, which printer commands
    // depend on.
    EXPECT_STREQ(jobs[0].format, CUPS_FORMAT_RAW);
    cupsFreeJobs(count, jobs);
}

TEST_F(NativePrinterTest, QueuesAreListedByName)
{
    // A new cupsd has no queues, and an empty list is the right answer then.
    EXPECT_TRUE(NativePrinter::listSystemPrinters().isEmpty());
    FakeRawPrinter printer;
    // Added in the opposite order to the expected one, so the check proves sorting and not just
    // the order of creation.
    addQueue(QStringLiteral("Kitchen"), printer.port());
    addQueue(QStringLiteral("Bar"), printer.port());
    EXPECT_EQ(NativePrinter::listSystemPrinters(),
              (QStringList{QStringLiteral("Bar"), QStringLiteral("Kitchen")}));
}

TEST_F(NativePrinterTest, StatusOfQueues)
{
    FakeRawPrinter printer;
    addQueue(QStringLiteral("Kitchen"), printer.port());
    addQueue(QStringLiteral("Bar"), printer.port());
    // Disabling stops the queue, which is then reported as paused.
    ASSERT_TRUE(m_cupsd->runTool(QStringLiteral("cupsdisable"), {QStringLiteral("Bar")}))
            << m_cupsd->lastToolOutput().toStdString();
    // A stopped queue still takes jobs; they wait in it.
    ASSERT_TRUE(NativePrinter::rawPrint(QStringLiteral("Bar"), QByteArray("held")));

    struct Case
    {
        QString queue;
        S status;
        QStringList issues;
    };
    // The held job is counted for Bar only. "Kitchen/../Bar" must be refused as a name: if it were
    // resolved as a path, it would return the status of Bar.
    const QList<Case> cases{
            {QStringLiteral("Kitchen"), {.found = true, .status = 0, .jobs = 0}, {}},
            {QStringLiteral("Bar"),
             {.found = true, .status = S::kPaused, .jobs = 1},
             {QStringLiteral("Dayandırılıb (paused)")}},
            {QStringLiteral("Nowhere"), {.found = false}, {kNotFound}},
            {QStringLiteral("Kitchen/../Bar"), {.found = false}, {kNotFound}},
    };
    for (const Case &c : cases) {
        const S status = NativePrinter::printerStatus(c.queue);
        EXPECT_EQ(status, c.status) << c.queue.toStdString() << ": found " << status.found
                                    << " status " << status.status << " jobs " << status.jobs;
        EXPECT_EQ(status.issues(), c.issues) << c.queue.toStdString();
    }
    // Asking for the status never opens a connection to the device, and the job in the stopped
    // queue has not been sent.
    EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(NativePrinterTest, JobsThatCannotBeTakenAreFalse)
{
    FakeRawPrinter printer;
    addQueue(QStringLiteral("Kitchen"), printer.port());
    addQueue(QStringLiteral("Closed"), printer.port());
    // A rejecting queue turns new jobs away, unlike a disabled one, which takes them and holds
    // them.
    ASSERT_TRUE(m_cupsd->runTool(QStringLiteral("cupsreject"), {QStringLiteral("Closed")}))
            << m_cupsd->lastToolOutput().toStdString();

    // One queue that does not exist, one that rejects jobs, two names that are not valid, and no
    // name at all.
    for (const QString &queue :
         {QStringLiteral("Nowhere"), QStringLiteral("Closed"), QStringLiteral("Kitchen/x"),
          QStringLiteral("Kitchen#1"), QString()})
        EXPECT_FALSE(NativePrinter::rawPrint(queue, QByteArray("\x1B@", 2))) << queue.toStdString();

    // Nothing was left waiting in the queues, nothing reached the printer.
    cups_job_t *jobs = nullptr;
    // No queue name means all queues, and only unfinished jobs are asked for. An error would
    // return -1 and fail the check below as well.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    EXPECT_EQ(count, 0);
    // That nothing arrives cannot be waited for, so a late connection gets 200 ms to show up
    // before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(printer.connectionCount(), 0);
}

} // namespace
