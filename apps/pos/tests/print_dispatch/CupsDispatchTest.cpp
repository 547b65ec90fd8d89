// Print-service queues through the dispatch: a document for "system:" (and the
// forms that mean the same) reaches the queue's printer untouched after the
// reset, and a queue's reachability follows its state.
#include "DisposableCupsd.h"
#include "FakeRawPrinter.h"
#include "TestPeers.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintJournal.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::printing;

namespace {

const QByteArray kInit("\x1B\x40", 2);

// One service for the whole suite: libcups keeps its server per thread, and the
// dispatch calls it from pool threads that outlive a single test.
class CupsDispatchTest : public ::testing::Test
{
protected:
    // With something missing the pointer stays null, and SetUp skips the test before using it.
    static void SetUpTestSuite()
    {
        if (DisposableCupsd::missingReason().isEmpty())
            s_cupsd = std::make_unique<DisposableCupsd>();
    }
    // Ends the service when the suite ends instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { s_cupsd.reset(); }

    void SetUp() override
    {
        // This has to come before the next check, which dereferences s_cupsd.
        if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(s_cupsd->isRunning()) << s_cupsd->error().toStdString();
        // The journal is shared by the whole program, and the tests below count its entries
        // exactly.
        programPrintJournal().clear();
    }

    static void addQueue(const QString &name, quint16 port)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(s_cupsd->addRawQueue(name, port)) << s_cupsd->lastToolOutput().toStdString();
    }

    static std::unique_ptr<DisposableCupsd> s_cupsd;
};

std::unique_ptr<DisposableCupsd> CupsDispatchTest::s_cupsd;

TEST_F(CupsDispatchTest, EveryFormOfAQueueNamePrintsTheDocumentThereAndJournalsIt)
{
    FakeRawPrinter printer;
    addQueue(QStringLiteral("Kitchen"), printer.port());
    // Control bytes and UTF-8 text together, so a filter or a change of encoding in the queue
    // would alter the job.
    const QByteArray document = QByteArrayLiteral("\x1B\x45\x01Mətbəx 12\n\x1D\x56\x01");

    const QStringList forms{QStringLiteral("system:Kitchen"), QStringLiteral("printer:Kitchen"),
                            QStringLiteral(" Kitchen ")};
    for (const QString &target : forms) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(QCoro::waitFor(programPrintDispatch().sendBytes(target, document)));
    }
    // The queue delivers by itself after the sends were accepted, so the arrival is awaited
    // separately, for up to 20 s. If it fails, the end of the service's error log is shown.
    ASSERT_TRUE(spinUntil([&] { return printer.finishedCount() == 3; }, 20000))
            << s_cupsd->errorLog().right(2000).toStdString();
    // The three jobs carry the same bytes, so the order in which they arrive does not matter.
    for (const QByteArray &job : printer.connections())
        EXPECT_EQ(job, kInit + document);

    const QList<PrintJob> jobs = programPrintJournal().jobs();
    ASSERT_EQ(jobs.size(), 3);
    for (const PrintJob &job : jobs) {
        EXPECT_TRUE(job.ok);
        // The journal keeps the canonical name and not the text that was passed in: " Kitchen " is
        // recorded as "system:Kitchen".
        EXPECT_EQ(job.target, QStringLiteral("system:Kitchen"));
    }
}

TEST_F(CupsDispatchTest, AnUnknownQueueIsAFailedPrintInTheJournal)
{
    EXPECT_FALSE(QCoro::waitFor(
            programPrintDispatch().sendBytes(QStringLiteral("system:Nowhere"), QByteArray("x"))));
    const QList<PrintJob> jobs = programPrintJournal().jobs();
    // The failure is recorded as well as returned, with the target it was meant for.
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_FALSE(jobs.first().ok);
    EXPECT_EQ(jobs.first().target, QStringLiteral("system:Nowhere"));
}

TEST_F(CupsDispatchTest, AQueueIsReachableWhileItExistsAndIsNotStopped)
{
    FakeRawPrinter printer;
    addQueue(QStringLiteral("Bar"), printer.port());
    const auto check = [](const QString &target) {
        return QCoro::waitFor(programPrinterReachability().check(target));
    };
    EXPECT_EQ(check(QStringLiteral("system:Bar")), true);
    EXPECT_EQ(check(QStringLiteral("printer:Bar")), true);
    EXPECT_EQ(check(QStringLiteral("system:Nowhere")), false);

    // cupsdisable stops the queue without deleting it, so the answer below comes from the queue's
    // state, whereas "Nowhere" is unreachable because it does not exist.
    ASSERT_TRUE(s_cupsd->runTool(QStringLiteral("cupsdisable"), {QStringLiteral("Bar")}))
            << s_cupsd->lastToolOutput().toStdString();
    EXPECT_EQ(check(QStringLiteral("system:Bar")), false);
}

} // namespace
