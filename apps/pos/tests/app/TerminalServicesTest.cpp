#include "core/app/TerminalServices.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/support/DiagnosticsLog.h"

#include "TempHome.h"
#include "fixtures/RecordingTones.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

// An in-memory store whose writes take a while, as the system's store does
// (a round trip to the Secret Service), so a write is still under way when the
// owner ends. It keeps what it was given where the test can read it afterwards.
class SlowSecureStore : public InMemorySecureStore
{
public:
    explicit SlowSecureStore(std::shared_ptr<QMap<QString, QString>> written)
        : m_written(std::move(written))
    {
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        co_await QCoro::sleepFor(100ms);
        m_written->insert(key, value);
        co_await InMemorySecureStore::write(key, value);
    }

private:
    std::shared_ptr<QMap<QString, QString>> m_written;
};

class TerminalServicesTest : public TempHomeTest
{
};

TEST_F(TerminalServicesTest, EndingFinishesTheWorkUnderWayBeforeTheServicesGo)
{
    TerminalServices *const programOwner = &TerminalServices::current();
    auto written = std::make_shared<QMap<QString, QString>>();
    TerminalServices::Options options;
    options.secureStore = std::make_unique<SlowSecureStore>(written);
    auto services = std::make_unique<TerminalServices>(std::move(options));
    ASSERT_EQ(&TerminalServices::current(), services.get());

    // A database job running and one queued behind it.
    DatabaseConnection &connection = *services->database().connection();
    QFuture<void> slowJob =
            connection.submit([](Session &) { std::this_thread::sleep_for(200ms); });
    QFuture<void> queuedWrite = connection.submit([](Session &session) {
        session.execute(QStringLiteral("CREATE TABLE kept (v TEXT)"));
        session.execute(QStringLiteral("INSERT INTO kept (v) VALUES (?)"),
                        {QStringLiteral("queued")});
    });
    // A device key on its way into the secure store, and so into the backup file.
    QCoro::Task<> storing = programSecureStorage().write(QStringLiteral("printer_host"),
                                                         QStringLiteral("10.0.0.7"));
    ASSERT_FALSE(storing.isReady());
    // A problem-log entry whose save waits for its timer.
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("error"),
                                   QStringLiteral("paper out"));
    // State holders made at first use end with the rest.
    EXPECT_FALSE(translationsProvider().state().languageCode().isEmpty());

    const QString backupPath = services->deviceConfigBackup().filePath();
    services.reset();

    EXPECT_EQ(&TerminalServices::current(), programOwner);
    EXPECT_TRUE(slowJob.isFinished());
    EXPECT_TRUE(queuedWrite.isFinished());
    EXPECT_TRUE(storing.isReady());
    EXPECT_TRUE(written->value(QStringLiteral("service_mode_error_log"))
                        .contains(QStringLiteral("paper out")));

    QFile backup(backupPath);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << backupPath.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(backup.readAll())
                      .object()
                      .value(QStringLiteral("printer_host"))
                      .toString(),
              QStringLiteral("10.0.0.7"));

    // The file was closed by the worker: a new store on it sees the queued row.
    AppDatabase reopened(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                         + QStringLiteral("/velmora.sqlite"));
    const QList<SqlRow> rows =
            QCoro::waitFor(reopened.customSelect(QStringLiteral("SELECT v FROM kept")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("v")).toString(), QStringLiteral("queued"));
}

// The owner hands the tones it is given to the services that sound them: each
// call the socket announces sounds its own tone there, and nowhere else.
TEST_F(TerminalServicesTest, TheTonesItIsGivenSoundWhatTheSocketAnnounces)
{
    auto recording = std::make_unique<RecordingTones>();
    RecordingTones &tones = *recording;
    TerminalServices::Options options;
    options.secureStore = std::make_unique<InMemorySecureStore>();
    options.tones = std::move(recording);
    auto services = std::make_unique<TerminalServices>(std::move(options));
    services->notifications();

    for (const char *kind : {"bill_request", "manager_call", "order"}) {
        QrOrderNotification call;
        call.id = QString::fromLatin1(kind);
        call.kind = QString::fromLatin1(kind);
        call.source = QStringLiteral("QR");
        services->posSocket().dispatchExternalOrder(call);
    }
    EXPECT_EQ(tones.played,
              (QList<AlertTones::Tone>{AlertTones::Tone::bill, AlertTones::Tone::manager,
                                       AlertTones::Tone::order}));
    services.reset();
}

} // namespace
