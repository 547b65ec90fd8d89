// The guard against printing an order line twice: scopes, claims and their
// confirmation, the one-day memory across runs, races and a failing store.
#include "TempHome.h"
#include "TaskWait.h"
#include "QtPrinters.h"

#include "core/database/AppDatabase.h"
#include "core/hardware/printer/PrintLedger.h"

#include <QDir>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;

namespace {

using Keys = QSet<QString>;

// Runs the ledger on a real database file in the temporary home, so that a test can close it and
// open it again as a later run of the program would.
class PrintLedgerTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        startRun();
    }
    void TearDown() override
    {
        // The ledger works on the database it was given by reference, so it has to go first;
        // startRun keeps the same order.
        ledger.reset();
        database.reset();
        TempHomeTest::TearDown();
    }

    // A new program run on the same store file.
    void startRun()
    {
        ledger.reset();
        database.reset();
        database = std::make_unique<AppDatabase>(QDir(documentsPath()).filePath("ledger.sqlite"));
        ledger = std::make_unique<PrintLedger>(*database);
    }

    Keys filter(const QString &scope, const QStringList &keys)
    {
        return waitOrThrow(ledger->filterUnprinted(scope, keys));
    }

    // Writes a row past the ledger, which is how a test gives a mark an age of its choice.
    void insertRow(const QString &key, const QDateTime &at)
    {
        waitOrThrow(database->customInsert(
                "INSERT INTO printed_batches (key, printed_at) VALUES (?, ?)", {key, at}));
    }

    QStringList storedKeys()
    {
        QStringList keys;
        for (const PrintedBatche &row : waitOrThrow(database->printedBatches().select()))
            keys << row.key();
        // The select asks for no order, so the keys are sorted to make the comparison stable.
        keys.sort();
        return keys;
    }

    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<PrintLedger> ledger;
};

// Only the scope is normalized: " Bar " and " A " give "item|bar| A ", with the blanks and case of
// the line key kept. Filtering also marks what it returns, which is why b comes back once and is
// held afterwards.
TEST_F(PrintLedgerTest, ScopeIsTrimmedAndLowerCasedKeysAreTakenOnce)
{
    EXPECT_EQ(PrintLedger::keyFor(QStringLiteral(" Bar "), QStringLiteral(" A ")),
              QStringLiteral("item|bar| A "));
    EXPECT_TRUE(waitOrThrow(ledger->tryMark(PrintLedger::keyFor("bar", "a"))));
    EXPECT_EQ(filter(" Bar ", {"a", "a", "b"}), Keys{"b"});
    EXPECT_EQ(storedKeys(), (QStringList{"item|bar|a", "item|bar|b"}));
    EXPECT_EQ(filter("BAR", {"b"}), Keys{}) << "b is marked now";
    EXPECT_FALSE(waitOrThrow(ledger->tryMark(PrintLedger::keyFor("bar", "b"))));
}

// The scope is part of the key, so one line has a separate mark per station. The last check needs
// lower-casing that also handles letters outside ASCII, such as Ə.
TEST_F(PrintLedgerTest, OneLineForTwoStationsPrintsOnBoth)
{
    EXPECT_EQ(filter("Bar", {"line-1"}), Keys{"line-1"});
    EXPECT_EQ(filter("Əsas Mətbəx", {"line-1"}), Keys{"line-1"});
    EXPECT_EQ(filter("əsas mətbəx", {"line-1"}), Keys{});
}

TEST_F(PrintLedgerTest, UnmarkLetsAFailedPrintPrintAgain)
{
    EXPECT_EQ(filter("Bar", {"a", "b"}), (Keys{"a", "b"}));
    // The repeated "a" and the unknown "zzz" must do no harm, and b, which is not named, keeps its
    // mark.
    waitOrThrow(ledger->unmark(" BAR", {"a", "a", "zzz"}));
    EXPECT_EQ(filter("Bar", {"a", "b"}), Keys{"a"});
}

TEST_F(PrintLedgerTest, OverlappingFiltersGiveALineToOneCallerOnly)
{
    for (int round = 0; round < 20; ++round) {
        const QString key = QStringLiteral("line-%1").arg(round);
        // A QCoro task starts running when it is called, so both filters are under way before
        // either is waited for.
        QCoro::Task<Keys> first = ledger->filterUnprinted("Bar", {key, "other"});
        QCoro::Task<Keys> second = ledger->filterUnprinted(" bar", {key});
        const Keys a = waitOrThrow(std::move(first));
        const Keys b = waitOrThrow(std::move(second));
        // A sum of 0 would mean a line lost and 2 a line printed twice. Which caller wins is left
        // open.
        EXPECT_EQ(int(a.contains(key)) + int(b.contains(key)), 1) << key.toStdString();
    }
}

// The limit is a day: a mark 25 hours old is dropped, one 23 hours old still holds. A claim holds
// within its own run, but needs confirm to outlive it.
TEST_F(PrintLedgerTest, MarksAcrossRuns)
{
    const QDateTime now = QDateTime::currentDateTime();
    insertRow(PrintLedger::keyFor("bar", "old"), now.addSecs(-25 * 3600));
    insertRow(PrintLedger::keyFor("bar", "recent"), now.addSecs(-23 * 3600));
    // This run: one line printed and confirmed, one claimed and never
    // confirmed (the run dies between mark and print).
    EXPECT_EQ(filter("Bar", {"printed", "claimed"}), (Keys{"printed", "claimed"}));
    waitOrThrow(ledger->confirm("Bar", {"printed"}));
    EXPECT_EQ(filter("Bar", {"printed", "claimed"}), Keys{}) << "within the run both hold";

    startRun();
    // The next run's first mark removes the day-old row and the stale claim.
    EXPECT_EQ(filter("Bar", {"old", "recent", "printed", "claimed"}), (Keys{"old", "claimed"}));
}

TEST_F(PrintLedgerTest, FailingStoreLetsEveryLinePrint)
{
    // A store whose file cannot be opened: every statement fails.
    QDir().mkpath(QDir(documentsPath()).filePath("not-a-file"));
    // The path is a directory, which SQLite cannot open as a database file.
    AppDatabase broken(QDir(documentsPath()).filePath("not-a-file"));
    PrintLedger failing(broken);
    // True means the line may print: with no working store the ledger risks a double print over a
    // lost order.
    EXPECT_TRUE(waitOrThrow(failing.tryMark("item|bar|a")));
    EXPECT_EQ(waitOrThrow(failing.filterUnprinted("Bar", {"a", "b"})), (Keys{"a", "b"}));
    EXPECT_NO_THROW(waitOrThrow(failing.confirm("Bar", {"a"})));
    EXPECT_NO_THROW(waitOrThrow(failing.unmark("Bar", {"a"})));
}

} // namespace
