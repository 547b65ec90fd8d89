// The print journal: what an entry keeps, the 40-entry limit, the failed count,
// the file across a restart, damaged files and a rewrite killed half-way.
#include "ChildTempFolder.h"
#include "TempHome.h"
#include "QtPrinters.h"

#include "printing/PrintJournal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThread>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <csignal>

using namespace velmora::printing;

namespace {

// Gives the tests the journal's path under documentsPath() and raw access to that file, so they
// can check the stored bytes without going through PrintJournal and can plant content before a
// load.
class PrintJournalTest : public TempHomeTest
{
protected:
    QString journalPath() const
    {
        return QDir(documentsPath()).filePath(QStringLiteral("velmora_print_journal.json"));
    }
    // A file that cannot be opened reads as empty, so a missing journal and an empty one look the
    // same here.
    QByteArray fileContent() const
    {
        QFile file(journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole content, since WriteOnly truncates an existing file. The QFile closes at
    // the end of the helper, so a journal created after the call reads all the bytes.
    void writeFile(const QByteArray &content) const
    {
        // Opening for writing creates the file but not its folders, so the folder has to exist
        // first.
        QDir().mkpath(documentsPath());
        QFile file(journalPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(PrintJournalTest, EntryKeepsWhatWasPrintedUpToTheByteLimit)
{
    PrintJournal journal;
    EXPECT_EQ(journal.filePath(), journalPath());
    journal.record(QByteArray(20'000, 'x'), QStringLiteral("  KOT Bar "), false,
                   QStringLiteral("network:10.0.0.7"));
    // Exactly 16384 bytes, the largest size that is kept. The blank label has nothing left after
    // trimming, so the entry falls back to "Çap".
    journal.record(QByteArray(PrintJournal::kMaxBytes, 'y'), QStringLiteral("   "), true,
                   QString());
    // Jobs are held newest first: index 0 is the second record and index 1 the first.
    ASSERT_EQ(journal.jobs().size(), 2);
    const PrintJob small = journal.jobs().at(0);
    EXPECT_EQ(small.bytes.size(), PrintJournal::kMaxBytes) << "16384 bytes are kept";
    EXPECT_EQ(small.label, QStringLiteral("Çap"));
    const PrintJob large = journal.jobs().at(1);
    EXPECT_TRUE(large.bytes.isEmpty()) << "20,000 bytes are not kept";
    EXPECT_EQ(large.label, QStringLiteral("KOT Bar"));
    EXPECT_EQ(large.target, QStringLiteral("network:10.0.0.7"));
    EXPECT_FALSE(large.ok);
    EXPECT_FALSE(large.retriedFrom.has_value());
    // The number after the dash follows the order of recording from 1, so the older entry ends in
    // -1 although it sits at index 1.
    EXPECT_TRUE(large.id.endsWith(QStringLiteral("-1")));
    EXPECT_TRUE(small.id.endsWith(QStringLiteral("-2")));
    EXPECT_EQ(journal.failedCount(), 1);
}

TEST_F(PrintJournalTest, FortyFirstEntryDropsTheOldestAndTheCountFollows)
{
    PrintJournal journal;
    QSignalSpy counts(&journal, &PrintJournal::failedCountChanged);
    // Recorded as failed so that dropping it later shows in the failed count.
    journal.record("first", QStringLiteral("oldest"), false, QString());
    // Failures fall at i = 0, 10, 20 and 30. Together with the entry before the loop this fills
    // the journal to 40 jobs, 5 of them failed.
    for (int i = 0; i < 39; ++i)
        journal.record("x", QStringLiteral("job %1").arg(i), i % 10 != 0, QString());
    EXPECT_EQ(journal.jobs().size(), 40);
    EXPECT_EQ(journal.failedCount(), 5); // the oldest and 4 of the 39

    // A successful print lowers the count from 5 to 4 here, because it pushes out the failed
    // "oldest" and leaves "job 0" as the last entry.
    journal.record("x", QStringLiteral("newest"), true, QString());
    ASSERT_EQ(journal.jobs().size(), 40);
    EXPECT_EQ(journal.jobs().first().label, QStringLiteral("newest"));
    EXPECT_EQ(journal.jobs().last().label, QStringLiteral("job 0"));
    EXPECT_EQ(journal.failedCount(), 4);
    EXPECT_EQ(journal.failed().size(), 4);
    // The signal's first argument is the new count, so a listener also learns of a failure that
    // left through the limit.
    EXPECT_EQ(counts.last().first().toInt(), 4);
}

TEST_F(PrintJournalTest, ResolveMarksOnlyAKnownEntryAndRewritesOnlyThen)
{
    PrintJournal journal;
    journal.record("a", QStringLiteral("a"), false, QString());
    journal.record("b", QStringLiteral("b"), false, QString());
    // Waits for the pending rewrites to finish; otherwise a late write from the two records could
    // be mistaken for one caused by resolve.
    QCoro::waitFor(journal.flush());
    const int writes = journal.writesDone();
    const QByteArray before = fileContent();

    journal.resolve(QStringLiteral("no-such-id"));
    QCoro::waitFor(journal.flush());
    EXPECT_EQ(journal.writesDone(), writes);
    EXPECT_EQ(fileContent(), before);
    EXPECT_EQ(journal.failedCount(), 2);

    // With the newest in front, index 1 is "a". Resolving the older entry shows that the order is
    // left alone.
    const QString older = journal.jobs().at(1).id;
    journal.resolve(older);
    QCoro::waitFor(journal.flush());
    // Fixes only that a write took place, not how many one resolve may cause.
    EXPECT_GT(journal.writesDone(), writes);
    EXPECT_EQ(journal.failedCount(), 1);
    EXPECT_TRUE(journal.jobs().at(1).ok);
    EXPECT_EQ(journal.jobs().at(1).id, older) << "keeps its place";
}

TEST_F(PrintJournalTest, FileKeepsEveryFieldInOrderAcrossARestart)
{
    QList<PrintJob> recorded;
    {
        PrintJournal journal;
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end. The bytes 1B 40 00 FF 4B 4F 54 encode as G0AA, /0tP and VA==, the text looked for
        // in the file below.
        journal.record(QByteArray("\x1B\x40\x00\xFFKOT", 7), QStringLiteral("KOT Bar"), false,
                       QStringLiteral("network:10.0.0.7|system:Kassa"));
        journal.record(QByteArray(), QStringLiteral("Çek"), true, QString());
        recorded = journal.jobs();
        // No flush: going away writes what is still waiting.
    }
    const QByteArray text = fileContent();
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(array.size(), 2);
    // Compared as text rather than parsed, because parsing would hide the order of the keys and
    // whether "Çek" is stored as plain UTF-8. The entry recorded last comes first in the file.
    EXPECT_TRUE(text.startsWith(QByteArray(R"([{"id":")") + recorded.first().id.toUtf8()
                                + R"(","target":"","label":"Çek","bytes":"","ok":true,"at":")"))
            << text.toStdString();
    EXPECT_TRUE(text.contains(R"("bytes":"G0AA/0tPVA==","ok":false,"at":")"));

    PrintJournal restarted;
    // Recorded before the load, so the load has to put the stored entries behind this one instead
    // of replacing the list.
    restarted.record("new", QStringLiteral("after restart"), false, QString());
    QCoro::waitFor(restarted.load());
    const QList<PrintJob> loaded = restarted.jobs();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.first().label, QStringLiteral("after restart")) << "stays in front";
    EXPECT_EQ(loaded.mid(1), recorded);
    EXPECT_EQ(restarted.failedCount(), 2) << "the failed print waits for its retry";

    // Loaded once per run.
    QCoro::waitFor(restarted.load());
    EXPECT_EQ(restarted.jobs().size(), 3);
}

TEST_F(PrintJournalTest, RetriedFromIsReadAndWrittenBack)
{
    // The time has six decimals while QDateTime holds milliseconds, so .123456 is read as .123 and
    // written back in that shorter form.
    writeFile(R"([{"id":"1-1","target":"t","label":"l","bytes":"","ok":false,)"
              R"("at":"2024-06-01T14:03:07.123456","retriedFrom":"0-9"}])");
    PrintJournal journal;
    QCoro::waitFor(journal.load());
    ASSERT_EQ(journal.jobs().size(), 1);
    EXPECT_EQ(journal.jobs().first().retriedFrom, QStringLiteral("0-9"));
    EXPECT_EQ(journal.jobs().first().at, QDateTime(QDate(2024, 6, 1), QTime(14, 3, 7, 123)));
    // Changes the entry so that flush has something to write; the rewritten text then shows
    // whether retriedFrom survived.
    journal.resolve(QStringLiteral("1-1"));
    QCoro::waitFor(journal.flush());
    EXPECT_TRUE(fileContent().contains(
            R"("ok":true,"at":"2024-06-01T14:03:07.123","retriedFrom":"0-9"})"))
            << fileContent().toStdString();
}

TEST_F(PrintJournalTest, DamagedElementsAreSkippedTheRestLoads)
{
    const QByteArray good1 =
            R"({"id":"1-1","target":"a","label":"one","bytes":"QQ==","ok":true,"at":"2024-06-01T10:00:00.000"})";
    const QByteArray good2 =
            R"({"id":"1-2","target":"b","label":"two","bytes":"","ok":false,"at":"2024-06-01T11:00:00.000"})";
    // One fault each: no id, "ok" as a string, bytes that are not Base64, an unreadable time, a
    // numeric retriedFrom, a numeric id, and an element that is no object.
    const QByteArray damaged[] = {
            R"({"target":"a","label":"x","bytes":"","ok":true,"at":"2024-06-01T10:00:00.000"})",
            R"({"id":"x","target":"a","label":"x","bytes":"","ok":"yes","at":"2024-06-01T10:00:00.000"})",
            R"({"id":"x","target":"a","label":"x","bytes":"!!!","ok":true,"at":"2024-06-01T10:00:00.000"})",
            R"({"id":"x","target":"a","label":"x","bytes":"","ok":true,"at":"yesterday"})",
            R"({"id":"x","target":"a","label":"x","bytes":"","ok":true,"at":"2024-06-01T10:00:00.000","retriedFrom":5})",
            R"({"id":7,"target":"a","label":"x","bytes":"","ok":true,"at":"2024-06-01T10:00:00.000"})",
            R"("not an object")",
    };
    for (const QByteArray &bad : damaged) {
        // The bad element sits between two good ones, so the load must go on past it and not
        // merely keep what came before. "QQ==" in the first good element decodes to "A".
        writeFile("[" + good1 + "," + bad + "," + good2 + "]");
        PrintJournal journal;
        QCoro::waitFor(journal.load());
        ASSERT_EQ(journal.jobs().size(), 2) << bad.toStdString();
        EXPECT_EQ(journal.jobs().at(0).label, QStringLiteral("one"));
        EXPECT_EQ(journal.jobs().at(0).bytes, QByteArray("A"));
        EXPECT_EQ(journal.jobs().at(1).label, QStringLiteral("two"));
        EXPECT_EQ(journal.failedCount(), 1);
    }
    // When the file as a whole is an object, cut-off JSON or empty, the journal starts with no
    // entries.
    for (const QByteArray &notAnArray : {QByteArray("{}"), QByteArray("[1,"), QByteArray()}) {
        writeFile(notAnArray);
        PrintJournal journal;
        QCoro::waitFor(journal.load());
        EXPECT_TRUE(journal.jobs().isEmpty());
    }
}

TEST_F(PrintJournalTest, RewritesCoalesceAndTheNewestStateIsWrittenLast)
{
    PrintJournal journal;
    // The records come faster than the file is rewritten, so several of them share one write. Of
    // the 200, jobs 160 to 199 remain, newest first.
    for (int i = 0; i < 200; ++i)
        journal.record(QByteArray(8000, char('a' + i % 26)), QStringLiteral("job %1").arg(i),
                       i % 2 == 0, QStringLiteral("t"));
    QCoro::waitFor(journal.flush());
    EXPECT_LT(journal.writesDone(), 200);
    const QJsonArray array = QJsonDocument::fromJson(fileContent()).array();
    ASSERT_EQ(array.size(), 40);
    EXPECT_EQ(array.first().toObject().value("label").toString(), QStringLiteral("job 199"));
    journal.clear();
    QCoro::waitFor(journal.flush());
    // Clearing leaves an empty array in the file; the file is not removed.
    EXPECT_EQ(fileContent(), QByteArray("[]"));
    EXPECT_EQ(journal.failedCount(), 0);
}

TEST_F(PrintJournalTest, APrintRecordedBeforeTheLoadKeepsTheStoredEntries)
{
    {
        PrintJournal journal;
        QCoro::waitFor(journal.load());
        journal.record("one", QStringLiteral("first"), true, QString());
        journal.record("two", QStringLiteral("second"), false, QString());
        QCoro::waitFor(journal.flush());
    }
    // The first round starts from 2 stored entries and the second from the 3 it left behind. In
    // the second the journal is destroyed without load or flush, so going away must itself join
    // the early entry to the stored ones.
    for (bool loadsBeforeGoingAway : {true, false}) {
        SCOPED_TRACE(loadsBeforeGoingAway ? "loaded" : "gone before its load");
        const qsizetype before = QJsonDocument::fromJson(fileContent()).array().size();
        {
            PrintJournal journal;
            journal.record("early", QStringLiteral("printed at start-up"), true, QString());
            if (loadsBeforeGoingAway) {
                QCoro::waitFor(journal.load());
                QCoro::waitFor(journal.flush());
                EXPECT_EQ(journal.jobs().size(), before + 1);
                // The one failure is "second" from the stored file; the early print succeeded.
                EXPECT_EQ(journal.failedCount(), 1);
            }
        }
        const QJsonArray stored = QJsonDocument::fromJson(fileContent()).array();
        ASSERT_EQ(stored.size(), before + 1);
        EXPECT_EQ(stored.first().toObject().value("label").toString(),
                  QStringLiteral("printed at start-up"));
        EXPECT_EQ(stored.last().toObject().value("label").toString(), QStringLiteral("first"));
    }
}

// Run (disabled otherwise) as a child process by the next test: records large entries into the
// journal named in the environment until it is killed.
TEST(PrintJournalChild, DISABLED_WritesUntilKilled)
{
    const QString path = qEnvironmentVariable("VELMORA_JOURNAL_CHILD_FILE");
    // Without the variable the test stops here, so running the disabled tests by hand does not
    // enter the endless loop below.
    ASSERT_FALSE(path.isEmpty()) << "runs only as the child of the kill test";
    PrintJournal journal(path);
    // From the parent's second round on, the file already holds entries of the child before.
    QCoro::waitFor(journal.load());
    for (int i = 0;; ++i) {
        // 16000 bytes stay below the limit and are therefore stored, as 21336 Base64 characters
        // each. A full journal of 40 comes to about 850 KB, which gives the kill a long write to
        // hit.
        journal.record(QByteArray(16000, char('a' + i % 26)), QStringLiteral("job %1").arg(i),
                       i % 3 != 0, QStringLiteral("network:10.0.0.7"));
        // Gives the event loop a turn of about 1 ms between records, so work queued on it can go
        // on while the loop keeps recording.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

TEST_F(PrintJournalTest, KillDuringARewriteLeavesACompleteFile)
{
    const QString path = journalPath();
    QDir().mkpath(documentsPath());
    // The file stays between rounds, so later children rewrite an existing journal and not only
    // create a new one.
    for (int round = 0; round < 5; ++round) {
        const ChildTempFolder temp; // the killed child cleans up nothing
        QProcess child;
        QProcessEnvironment env = temp.environment();
        env.insert(QStringLiteral("VELMORA_JOURNAL_CHILD_FILE"), path);
        child.setProcessEnvironment(env);
        // Starts this same test program again. Both arguments are needed: the filter picks the
        // child test, and the other lets a test marked DISABLED_ run at all.
        child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PrintJournalChild.DISABLED_WritesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        QDeadlineTimer started(10000);
        while (!QFile::exists(path) && !started.hasExpired())
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(path));
        // Waits 50 to 249 ms, a different time each round, so the kill lands at varying points of
        // a rewrite.
        QThread::msleep(50 + QRandomGenerator::global()->bounded(200));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The child must be gone before the file is read, or it could still be changing.
        child.waitForFinished();

        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(fileContent(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "round " << round;
        ASSERT_TRUE(document.isArray());
        const qsizetype entries = document.array().size();
        EXPECT_GE(entries, 1);
        EXPECT_LE(entries, PrintJournal::kMaxJobs);
        PrintJournal journal(path);
        QCoro::waitFor(journal.load());
        // The loader skips damaged elements, so equal counts mean that it accepted each element in
        // the file.
        EXPECT_EQ(journal.jobs().size(), entries) << "every entry is whole, round " << round;
    }
}

} // namespace
