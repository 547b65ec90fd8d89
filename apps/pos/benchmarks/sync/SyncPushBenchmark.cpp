// 10,000 queued entries pushed to the demo back end through the sync service
// (pushPending: batch selection on the database worker, the body, the request
// through ApiClient, the answer written back in one transaction) beside a bare
// loop on a plain blocking socket that posts the same bodies over one kept-open
// connection (each request written whole at once, no Nagle delay) and only
// reads each answer. Each run has a fresh demo back end, so neither finds the
// other's orders in its order book. The flush runs twice: over a fresh queue,
// and over a queue that already holds 100,000 processed entries (a busy
// terminal's week), where the note gives one batch selection's time as well.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "core/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/SecureStoreKeys.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 10000;

constexpr int kRounds = 3;

constexpr int kHistory = 100000;

// How many processed entries the queue holds before the flush.
int g_history = 0;
std::vector<double> g_selects;

class AlwaysOnline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

QString payloadText(int n)
{
    SyncJson line;
    line.text("clientItemId", QUuid::createUuid().toString(QUuid::WithoutBraces))
            .text("productId", "p-1")
            .amount("quantity", 2)
            .amount("discountPercent", 0)
            .list("modifiers", SyncJson::List())
            .nullableText("notes", std::nullopt);
    SyncJson payload;
    payload.text("orderType", "DINE_IN")
            .nullableText("tableId", QStringLiteral("t-%1").arg(n % 20))
            .integer("guestCount", 2)
            .amount("subtotal", 10)
            .amount("totalAmount", 10)
            .list("items", SyncJson::List().add(line));
    return QString::fromUtf8(payload.bytes());
}

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void startDemo(std::unique_ptr<DemoBackendProcess> &demo, QString &token)
{
    demo = BenchStart::startedDemo();
    token = demo->signIn();
}

double pushPendingThroughSyncService()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    AppSecureStorage &storage = TerminalServices::current().secureStorage();
    QCoro::waitFor(storage.write(SecureStoreKeys::kAccessToken, token));
    QCoro::waitFor(storage.write(SecureStoreKeys::kDeviceId, QStringLiteral("pos-bench")));
    ApiClient api(demo->baseUrl(), TerminalServices::current().secureStorage());
    AlwaysOnline network;
    EventReporter events(api, TerminalServices::current().secureStorage());
    StaffCredentialsCache staff(api, storage);
    DiagnosticsLog diagnostics{TerminalServices::current().secureStorage()};
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("velmora.sqlite"));
    const QDateTime processedAt = QDateTime::currentDateTime();
    QCoro::waitFor(db.transaction([&db, processedAt](Session &s) {
        for (int i = 0; i < g_history; ++i)
            db.syncQueue().insert(s,
                                  SyncQueueCompanion::insert(newClientId(), "order", "create",
                                                             payloadText(i),
                                                             {.status = QStringLiteral("processed"),
                                                              .processedAt = processedAt}));
    }));
    QCoro::waitFor(db.transaction([&db](Session &s) {
        for (int i = 0; i < kEntries; ++i)
            db.syncQueue().insert(
                    s,
                    SyncQueueCompanion::insert(newClientId(), "order", "create", payloadText(i)));
    }));
    SyncService sync(db, api, storage, network, events, staff, diagnostics);
    if (g_history > 0) {
        std::vector<double> each;
        for (int n = 0; n < 20; ++n) {
            QElapsedTimer select;
            select.start();
            QCoro::waitFor(db.getPendingSyncItems());
            each.push_back(BenchPair::millisecondsOf(select));
        }
        g_selects.push_back(BenchPair::median(each));
    }

    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    while (const int batch = QCoro::waitFor(sync.pushPending()))
        sent += batch;
    const double ms = BenchPair::millisecondsOf(timer);
    if (sent != kEntries)
        qFatal("not every entry was sent");
    return ms;
}

// One HTTP/1.1 connection on a blocking socket: what the simplest sound
// client of the push does.
class PlainHttp
{
public:
    explicit PlainHttp(const QUrl &base)
        : m_base(base)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(base.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            qFatal("the bare client could not connect");
    }
    ~PlainHttp() { ::close(m_socket); }

    // Posts `body` and reads the whole answer; stops the process unless it is 200.
    void post(const QString &path, const QByteArray &token, const QByteArray &body)
    {
        QByteArray request = "POST " + (m_base.path() + path).toUtf8() + " HTTP/1.1\r\nHost: "
                + m_base.host().toUtf8() + ':' + QByteArray::number(m_base.port())
                + "\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        request += body;
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t n = ::send(m_socket, request.constData() + sent,
                                     size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                qFatal("the bare post could not be written");
            sent += n;
        }
        qsizetype headerEnd;
        while ((headerEnd = m_buffer.indexOf("\r\n\r\n")) < 0)
            readMore();
        const QByteArray head = m_buffer.left(headerEnd).toLower();
        if (!head.startsWith("http/1.1 200"))
            qFatal("the bare push failed: %s", m_buffer.left(headerEnd).constData());
        const qsizetype lengthAt = head.indexOf("content-length:");
        if (lengthAt < 0)
            qFatal("the bare push's answer has no length");
        const qsizetype lineEnd = head.indexOf("\r\n", lengthAt);
        const qsizetype length =
                head.mid(lengthAt + 15, (lineEnd < 0 ? head.size() : lineEnd) - lengthAt - 15)
                        .trimmed()
                        .toLongLong();
        const qsizetype whole = headerEnd + 4 + length;
        while (m_buffer.size() < whole)
            readMore();
        m_buffer.remove(0, whole);
    }

private:
    void readMore()
    {
        char chunk[65536];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            qFatal("the bare push's answer was cut");
        m_buffer.append(chunk, n);
    }

    QUrl m_base;
    int m_socket = -1;
    QByteArray m_buffer;
};

double postTheSameBodiesWithABareClient()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    QList<QByteArray> bodies;
    QList<SyncQueueEntity> rows;
    for (int i = 0; i < kEntries; ++i) {
        SyncQueueEntity::Data data;
        data.id = i + 1;
        data.clientId = newClientId();
        data.entityType = "order";
        data.operation = "create";
        data.payload = payloadText(i);
        data.createdAt = QDateTime::currentDateTime();
        rows << SyncQueueEntity(data);
        if (rows.size() == SyncService::kBatchSize) {
            bodies << SyncPush::body(QStringLiteral("pos-bench"), rows);
            rows.clear();
        }
    }
    if (!rows.isEmpty())
        bodies << SyncPush::body(QStringLiteral("pos-bench"), rows);

    PlainHttp http{QUrl(demo->baseUrl())};
    const QByteArray bearer = token.toUtf8();
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &body : bodies)
        http.post(QStringLiteral("/sync/push"), bearer, body);
    return BenchPair::millisecondsOf(timer);
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QGuiApplication> process(argc, argv, {.logRules = {}});

    const auto flush = [](const QString &name, const QString &extra) {
        const BenchPair::Samples samples = BenchPair::alternate(
                kRounds, pushPendingThroughSyncService, postTheSameBodiesWithABareClient);
        const double project = BenchPair::median(samples.project);
        const double bare = BenchPair::median(samples.bare);
        BenchPair::report(name, QStringLiteral("ms"), project, bare,
                          QStringLiteral("rate vs bare %1x, batches of %2%3")
                                  .arg(project > 0 ? bare / project : 0, 0, 'f', 2)
                                  .arg(SyncService::kBatchSize)
                                  .arg(extra),
                          BenchPair::minimum(samples.project), BenchPair::minimum(samples.bare));
    };
    flush(QStringLiteral("flush 10,000 entries"), QString());
    g_history = kHistory;
    flush(QStringLiteral("flush 10,000 over 100,000 processed"), QString());
    // The selection is timed in each round of the flush above.
    std::printf("selection of one batch over 100,000 processed: %.3f ms\n",
                BenchPair::median(g_selects));
    return 0;
}
