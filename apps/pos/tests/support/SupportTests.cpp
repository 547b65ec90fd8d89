/*
 * Exercises the diagnostics log, the alert reporter and the support launcher without a real
 * server, browser or remote tool. The log and reporter tests share a fixture that puts a counting
 * in-memory store behind the program's secure storage, so they can check both what was saved and
 * how often. The launcher tests need no storage: they pass in callbacks that record each address
 * or program and decide whether opening it succeeded.
 */
#include "platform/api/ApiClient.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/support/SupportLauncher.h"

#include "FakeBackend.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Counts the writes that reach the secure store.
class CountingStore : public InMemorySecureStore
{
public:
    int *writes;
    explicit CountingStore(int *counter)
        : writes(counter)
    {
    }
    // Counts first and then really stores the value, so tests can read it back. Writes that a test
    // makes itself through the secure storage count as well.
    QCoro::Task<> write(QString key, QString value) override
    {
        ++*writes;
        co_await InMemorySecureStore::write(key, value);
    }
};

class SupportTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The store gets the address of this fixture's counter, so each test installs its own
        // store, which counts into its own fixture and starts out empty.
        programSecureStorage().setBackend(std::make_unique<CountingStore>(&writes));
    }
    std::optional<QString> stored(const QString &key)
    {
        return QCoro::waitFor(programSecureStorage().read(key));
    }
    int writes = 0;
};

TEST_F(SupportTest, LogKeepsFourHundredAndStoresTheNewestTwoHundredOncePerBurst)
{
    DiagnosticsLog log{programSecureStorage()};
    // Longer than the 20 ms gaps used below, so those entries fall into one burst, yet short
    // enough to keep the test quick.
    log.setSaveDelayMs(80);
    // Entries are numbered 0 to 400, one more than the log keeps. Attempt 0 drops out, which
    // leaves attempt 400 first and attempt 1 last. The blanks around the message and the details
    // are there to be trimmed.
    for (int i = 0; i < 401; ++i)
        log.add("printer", "error", QStringLiteral("  attempt %1  ").arg(i), QStringLiteral(" d "));
    ASSERT_EQ(log.entries().size(), 400);
    EXPECT_EQ(log.entries().first().message, "attempt 400");
    EXPECT_EQ(log.entries().first().details, std::optional<QString>("d"));
    EXPECT_EQ(log.entries().last().message, "attempt 1");
    EXPECT_EQ(writes, 0);

    // A burst spread over time is still saved once, after its last entry.
    for (int i = 0; i < 5; ++i) {
        // Five gaps of 20 ms add up to 100 ms, more than the 80 ms delay. A delay counted from the
        // first entry would have saved by the end of the loop, so zero writes shows that each
        // entry starts the wait again.
        QTest::qWait(20);
        log.add("sync", "warn", QStringLiteral("late %1").arg(i));
    }
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes == 1; }, 2000));
    // Waits well past another 80 ms delay, so a second save of the same burst would show up in the
    // count.
    QTest::qWait(150);
    EXPECT_EQ(writes, 1);

    // The saved array is newest first, like the log itself, and holds 200 of the 400 entries in
    // memory. An entry without details leaves out "d" instead of storing an empty one.
    const QJsonArray saved =
            QJsonDocument::fromJson(stored("service_mode_error_log")->toUtf8()).array();
    ASSERT_EQ(saved.size(), 200);
    EXPECT_EQ(saved.first().toObject().value("m").toString(), "late 4");
    EXPECT_FALSE(saved.first().toObject().contains("d"));

    // A second log on the same storage plays the restarted program: it knows nothing until load()
    // has read the saved array.
    DiagnosticsLog restarted{programSecureStorage()};
    QCoro::waitFor(restarted.load());
    EXPECT_EQ(restarted.entries().size(), 200);
    EXPECT_EQ(restarted.entries().first().message, "late 4");
    EXPECT_EQ(restarted.entries().first().category, "sync");
}

TEST_F(SupportTest, StoredEntriesReadWithDefaultsAndABadOneSpoilsTheLoad)
{
    // Lower bound for the entry whose time cannot be parsed, which gets the current time on
    // loading. The second taken off leaves room for rounding.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCoro::waitFor(programSecureStorage().write(
            "service_mode_error_log",
            R"([{"t":"2024-03-01T10:15:30.123456","m":"x"},{"t":"not a time","l":"warn","c":"printer","m":"y","d":"z"}])"));
    DiagnosticsLog log{programSecureStorage()};
    QCoro::waitFor(log.load());
    ASSERT_EQ(log.entries().size(), 2);
    EXPECT_EQ(log.entries()[0].level, "info");
    EXPECT_EQ(log.entries()[0].category, "system");
    // The stored time has six decimals, and .123456 is read as 123 milliseconds.
    EXPECT_EQ(log.entries()[0].time, QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 123)));
    EXPECT_GE(log.entries()[1].time, before);
    EXPECT_EQ(log.entries()[1].details, std::optional<QString>("z"));

    // The first entry would load with defaults, but the second has a number where the details text
    // belongs. That one wrong type leaves the whole log empty, not just one entry short.
    QCoro::waitFor(programSecureStorage().write("service_mode_error_log",
                                                R"([{"m":"a"},{"m":"b","d":5}])"));
    DiagnosticsLog spoiled{programSecureStorage()};
    QCoro::waitFor(spoiled.load());
    EXPECT_TRUE(spoiled.entries().isEmpty());

    // Clearing removes the stored key too, so the read gives nullopt and not an empty array.
    QCoro::waitFor(log.clear());
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_FALSE(stored("service_mode_error_log").has_value());
}

TEST_F(SupportTest, AlertsAreHeldBackPerTypeForFiveMinutes)
{
    FakeBackend backend;
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
    // The reporter asks this callback for the time, so moving "now" forward passes minutes without
    // waiting.
    EventReporter reporter(api, programSecureStorage(), [&] { return now; });
    // The first alert is refused on purpose: a failed attempt still starts the five minutes for
    // its type.
    backend.onJson("POST", "/api/v1/alerts/pos-event", 500, QJsonObject{});

    QCoro::waitFor(reporter.syncError("Sync failed", "timeout")); // sent (and fails)
    now = now.addSecs(4 * 60 + 59);
    QCoro::waitFor(reporter.syncError("Sync failed", "again"));  // held back
    QCoro::waitFor(reporter.paymentError("Payment", "loyalty")); // other type: sent
    // 299 seconds plus 1 makes exactly 300 since the first alert, which is enough to send again.
    // The alert held back a second ago did not restart the period, or this one would be held back
    // too.
    now = now.addSecs(1);
    backend.onJson("POST", "/api/v1/alerts/pos-event", 200, QJsonObject{});
    QCoro::waitFor(reporter.syncError("Sync failed", "five minutes")); // exactly 5 minutes: sent

    const auto alerts = backend.requestsTo("/api/v1/alerts/pos-event");
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0].json(),
              (QJsonObject{{"type", "sync_error"},
                           {"message", "Sync failed"},
                           {"device", "POS"},
                           {"user", ""},
                           {"details", "timeout"}}));
    EXPECT_EQ(alerts[1].json().value("type").toString(), "payment_error");
    EXPECT_EQ(alerts[2].json().value("details").toString(), "five minutes");
}

TEST(SupportLauncherTest, ChatLinkElseTelephoneAndDownloadPageWhenNoToolIsInstalled)
{
    QList<QUrl> opened;
    bool chatWorks = true;
    QStringList started;
    SupportLauncher::Config config{"+994 (50) 123-45-67",
                                   "https://chat.example/",
                                   "https://tool.example/download",
                                   {"/nonexistent/anydesk", "relative/anydesk"}};
    SupportLauncher launcher(
            config,
            [&](const QUrl &url) {
                opened << url;
                // The result tells the launcher whether the address opened. The telephone link
                // succeeds in both rounds, while the chat link fails once chatWorks is false.
                return url.scheme() == "tel" || chatWorks;
            },
            [&](const QString &program) {
                started << program;
                return true;
            });

    QCoro::waitFor(launcher.contactSupport());
    // The chat link takes just the digits of the configured number: "+994 (50) 123-45-67" becomes
    // 994501234567.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://chat.example/994501234567")});
    opened.clear();
    chatWorks = false;
    QCoro::waitFor(launcher.contactSupport());
    // The chat link is tried first and refused, then the telephone link follows with the number as
    // configured.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].toString(), "tel:+994 (50) 123-45-67");

    opened.clear();
    // One path does not exist and the other is relative, so neither is started. Opening the
    // download page instead still counts as false.
    EXPECT_FALSE(QCoro::waitFor(launcher.openAnyDesk()));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://tool.example/download")});
}

TEST(SupportLauncherTest, OnlyHttpsAddressesFromTheDeploymentAreOpened)
{
    struct Case
    {
        const char *chat;
        const char *download;
        QStringList opened; // contact first, then the remote tool's page
    };
    // A refused chat address falls back to the telephone, while a refused download address opens
    // nothing, so those rows expect a single entry. The last row has the right scheme but no host,
    // which is refused as well.
    const Case cases[] = {
            {"https://chat.example/",
             "https://tool.example/dl",
             {"https://chat.example/994501234567", "https://tool.example/dl"}},
            {"http://chat.example/", "http://tool.example/dl", {"tel:+994501234567"}},
            {"file:///tmp/x", "file:///usr/bin/xterm", {"tel:+994501234567"}},
            {"javascript:alert(", "ftp://tool.example/dl", {"tel:+994501234567"}},
            {"https:///no-host/", "https://", {"tel:+994501234567"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chat);
        QStringList opened;
        SupportLauncher launcher(
                {"+994501234567", c.chat, c.download, {"/nonexistent/anydesk"}},
                [&](const QUrl &url) {
                    opened << url.toString();
                    return true;
                },
                [](const QString &) { return true; });
        QCoro::waitFor(launcher.contactSupport());
        EXPECT_FALSE(QCoro::waitFor(launcher.openAnyDesk()));
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(SupportLauncherTest, OnlyRootOwnedProgramsAreTrusted)
{
    // A program any test account can write is never started.
    QTemporaryDir dir;
    const QString planted = dir.filePath("anydesk");
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Just the owner may write here, so the answer depends on who the owner is. The check below is
    // therefore skipped when the file belongs to root.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo(planted).ownerId() != 0) { // tests running as root own every file they write
        EXPECT_FALSE(SupportLauncher::isTrustedProgram(planted));
    }
    // Write access for others is enough for a refusal even when root owns the file, so this check
    // needs no look at the owner.
    file.setPermissions(file.permissions() | QFileDevice::WriteOther);
    EXPECT_FALSE(SupportLauncher::isTrustedProgram(planted));
    EXPECT_FALSE(SupportLauncher::isTrustedProgram("sh"));
    if (QFileInfo("/bin/sh").ownerId() == 0) {
        EXPECT_TRUE(SupportLauncher::isTrustedProgram("/bin/sh"));
    }
}

} // namespace
