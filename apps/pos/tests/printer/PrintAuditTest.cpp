// The print audit: its diagnostics line and the record posted to the server.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "QtPrinters.h"

#include "platform/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/printer/PrintAudit.h"
#include "core/sync/SyncServiceInterface.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "printing/PrintLayout.h"
#include "printing/ThermalPrinterService.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Stands in for the sync service with a device id known beforehand, so the posted body can be
// compared byte for byte. Starting and syncing finish at once and do nothing.
class FixedDevice : public SyncServiceInterface
{
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<QString> getDeviceId() override { co_return QStringLiteral("pos-1717"); }
    QCoro::Task<> syncNow() override { co_return; }
};

// A kitchen ticket in which just the order number varies. Passing QString() gives an optional that
// holds an empty string, which is a different input from std::nullopt; the tables use both, and in
// both the number must be left out.
PrintAuditEvent kot(std::optional<QString> number)
{
    return PrintAuditEvent{QStringLiteral("KOT"), QStringLiteral("o-1"),
                           std::move(number),     QStringLiteral("network:10.0.0.7"),
                           QStringLiteral("Bar"), QStringLiteral("LOCAL_SEND")};
}

// Gives each test a fake server, a client pointed at it and a fixed device. The client is made in
// SetUp and not with the members because it needs the secure store chosen there.
class PrintAuditTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Has to come before programSecureStorage() is handed to the client below, so that the
        // client works on the in-memory store.
        useInMemorySecureStore();
        // The base address already ends in /api/v1, while the fake server is asked for full paths,
        // hence /api/v1/print-events throughout the tests.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
    }
    void TearDown() override
    {
        // The client goes first, while the temporary home and the fake server still exist.
        api.reset();
        TempHomeTest::TearDown();
    }

    FixedDevice device;
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
};

// The terminal name passes through terminalNameOf first: "  Kassa 1 " becomes "Kassa 1", and a
// null or blank name becomes "POS". A missing or empty order number drops its whole part of the
// line, separator included.
TEST_F(PrintAuditTest, DiagnosticsText)
{
    struct Case
    {
        PrintAuditEvent event;
        QString terminal;
        QString expected;
    };
    const Case cases[] = {
            {kot(QStringLiteral("42")), QStringLiteral("  Kassa 1 "),
             QStringLiteral(
                     "🖨 [LOCAL_SEND] KOT → Bar (network:10.0.0.7) · №42 · terminal: Kassa 1")},
            {kot(QString()), QString(),
             QStringLiteral("🖨 [LOCAL_SEND] KOT → Bar (network:10.0.0.7) · terminal: POS")},
            {PrintAuditEvent{QStringLiteral("RECEIPT"), std::nullopt, std::nullopt,
                             QStringLiteral("system:A|usb:B"), QStringLiteral("Kassa"),
                             QStringLiteral("RECEIPT")},
             QStringLiteral("   "),
             QStringLiteral("🖨 [RECEIPT] RECEIPT → Kassa (system:A|usb:B) · terminal: POS")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintAudit::diagnosticsText(c.event, PrintAudit::terminalNameOf(c.terminal)),
                  c.expected);
}

// The body is compared as bytes, so the order of keys counts along with their values. Building the
// record as a QJsonObject would break this, since that type writes its keys sorted and would put
// docType ahead of orderId.
TEST_F(PrintAuditTest, PostsTheRecordWithItsKeysInOrder)
{
    backend.onJson("POST", "/api/v1/print-events", 201, QJsonObject{});
    const QString terminal = QStringLiteral("Kassa 1");
    struct Case
    {
        PrintAuditEvent event;
        QByteArray expected;
    };
    // The second row has an empty order number and loses the orderNumber key; the third has
    // neither order id nor number and loses both keys. In the raw strings a backslash is literal,
    // so \"2\" is the escaped quote expected in the JSON itself.
    const Case cases[] = {
            {kot(QStringLiteral("42")),
             R"({"deviceId":"pos-1717","deviceName":"Kassa 1","orderId":"o-1","orderNumber":"42",)"
             R"("station":"Bar","printerTarget":"network:10.0.0.7","trigger":"LOCAL_SEND","docType":"KOT"})"},
            {kot(QString()),
             R"({"deviceId":"pos-1717","deviceName":"Kassa 1","orderId":"o-1",)"
             R"("station":"Bar","printerTarget":"network:10.0.0.7","trigger":"LOCAL_SEND","docType":"KOT"})"},
            {PrintAuditEvent{QStringLiteral("CANCEL"), std::nullopt, std::nullopt,
                             QStringLiteral("a|b"), QStringLiteral("Mətbəx \"2\""),
                             QStringLiteral("CANCEL_CHIT")},
             R"({"deviceId":"pos-1717","deviceName":"Kassa 1","station":"Mətbəx \"2\"",)"
             R"("printerTarget":"a|b","trigger":"CANCEL_CHIT","docType":"CANCEL"})"},
    };
    for (const Case &c : cases) {
        // Forgets the requests of the previous row; the count of exactly one below would otherwise
        // grow with each row.
        backend.clearRequests();
        // The log is shared and already holds the entries of earlier rows, so its size is taken
        // beforehand to show that this record added to it.
        const qsizetype logged = DiagnosticsLog::instance().entries().size();
        waitOrThrow(PrintAudit::record(c.event, *api, terminal, &device));
        const auto requests = backend.requestsTo("/api/v1/print-events");
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().body, c.expected);
        EXPECT_EQ(requests.first().method, QByteArray("POST"));
        ASSERT_GT(DiagnosticsLog::instance().entries().size(), logged);
        // The newest entry stands first in the log, so this is the one just written.
        const DiagEntry entry = DiagnosticsLog::instance().entries().first();
        EXPECT_EQ(entry.category, QStringLiteral("printer"));
        EXPECT_EQ(entry.level, QStringLiteral("info"));
        EXPECT_EQ(entry.message, PrintAudit::diagnosticsText(c.event, terminal));
    }
}

// The audit object posts through its own client and names the terminal as
// the hardware configuration calls it when each record is made.
TEST_F(PrintAuditTest, TheAuditNamesTheTerminalAsTheConfigurationHasItAtEachRecord)
{
    backend.onJson("POST", "/api/v1/print-events", 201, QJsonObject{});
    PrintLayoutHolder printLayout;
    ThermalPrinterService printer{printLayout};
    CashDrawerService drawer;
    HardwareConfigService hardware(programSecureStorage(), printer, printLayout, drawer);
    // The configuration must have finished loading before the loop reads its state and updates it.
    waitOrThrow(hardware.ready());
    // Built once, ahead of both name changes. An audit that took the terminal name at construction
    // would still write "POS" in the second round.
    PrintAudit audit(*api, hardware);

    const QList<QPair<QString, QString>> names{
            {QString(), QStringLiteral("POS")},
            {QStringLiteral(" Kassa 2 "), QStringLiteral("Kassa 2")}};
    for (const auto &[configured, written] : names) {
        SCOPED_TRACE(configured.toStdString());
        // Works on a copy of the whole state and changes one field, so the update keeps the other
        // settings as they are.
        HardwareConfig config = hardware.state();
        config.terminalName = configured;
        ASSERT_TRUE(waitOrThrow(hardware.update(config)));
        backend.clearRequests();
        waitOrThrow(audit.record(kot(QStringLiteral("9")), &device));
        const auto requests = backend.requestsTo("/api/v1/print-events");
        ASSERT_EQ(requests.size(), 1);
        // Between the rounds only the terminal name differs, so the expected body is built by
        // recordText with the cleaned name: " Kassa 2 " must arrive as "Kassa 2".
        EXPECT_EQ(requests.first().body,
                  PrintAudit::recordText(kot(QStringLiteral("9")), QStringLiteral("pos-1717"),
                                         written));
        EXPECT_EQ(DiagnosticsLog::instance().entries().first().message,
                  PrintAudit::diagnosticsText(kot(QStringLiteral("9")), written));
    }
}

// A record that cannot be delivered must not disturb the caller. Two ways of failing are tried: a
// server that answers 500 and one that drops the connection without an answer.
TEST_F(PrintAuditTest, FailingServerIsSwallowed)
{
    backend.onJson("POST", "/api/v1/print-events", 500, QJsonObject{{"message", "down"}});
    EXPECT_NO_THROW(waitOrThrow(
            PrintAudit::record(kot(QStringLiteral("7")), *api, QStringLiteral("POS"), &device)));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/print-events"), 1) << "sent once, not retried";

    backend.on("POST", "/api/v1/print-events", FakeResponse{.hangUp = true});
    EXPECT_NO_THROW(waitOrThrow(
            PrintAudit::record(kot(QStringLiteral("8")), *api, QStringLiteral("POS"), &device)));
    // Number 8 tells this entry apart from the one for 7, which shows that the diagnostics line is
    // written even when the post fails.
    EXPECT_EQ(DiagnosticsLog::instance().entries().first().message,
              PrintAudit::diagnosticsText(kot(QStringLiteral("8")), QStringLiteral("POS")));
}

} // namespace
