// 10,000 queued entries pushed to the demo back end through the sync service
// (pushPending: batch selection on the database worker, the body, the request
// through ApiClient, the answer written back in one transaction) beside the
// simplest sound program doing the same work on bare sqlite3 and a plain
// blocking socket: it selects each batch from its own copy of the queue (the
// same store, schema and sync level), posts the same bodies over one
// kept-open connection (each request written whole at once, no Nagle delay),
// reads each answer and writes it back in one durable commit, as an entry
// must be closed before the next push or a crash would send it again. Each
// run has a fresh demo back end, so neither finds the other's orders in its
// order book. The flush runs twice: over a fresh queue, and over a queue that
// already holds 100,000 processed entries (a busy terminal's week), where the
// note gives one batch selection's time as well.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kEntries = 10000;

constexpr int kRounds = 3;

constexpr int kHistory = 100000;

// How many processed entries the queue holds before the flush.
int g_history = 0;
// One median for each run of the service over a queue with history; the flush over the fresh queue
// adds nothing. main() prints the median of these.
std::vector<double> g_selects;

class AlwaysOnline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

// An order with one line; n changes just the table, t-0 to t-19. The ids are fresh UUIDs of 36
// characters, so payloads differ in length by one byte at most and the two sides send bodies of
// practically the same size.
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

// The processed history (g_history entries) and the 10,000 entries to send.
void fillQueue(AppDatabase &db)
{
    const QDateTime processedAt = QDateTime::currentDateTime();
    QCoro::waitFor(db.transaction([&db, processedAt](Session &s) {
        for (int i = 0; i < g_history; ++i)
            db.syncQueue().insert(s,
                                  SyncQueueCompanion::insert(newClientId(), "order", "create",
                                                             payloadText(i),
                                                             {.status = QStringLiteral("processed"),
                                                              .processedAt = processedAt}));
    }));
    // No status is given here: these rows take the default, which both selections must count as
    // still to send, or the final count of 10,000 fails.
    QCoro::waitFor(db.transaction([&db](Session &s) {
        for (int i = 0; i < kEntries; ++i)
            db.syncQueue().insert(
                    s,
                    SyncQueueCompanion::insert(newClientId(), "order", "create", payloadText(i)));
    }));
}

double pushPendingThroughSyncService()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    AppSecureStorage &storage = TerminalServices::current().secureStorage();
    // Token and device id are in the storage before the client and the services are built on it.
    // The bare run uses the same "pos-bench", so the bodies name the same device.
    QCoro::waitFor(storage.write(SecureStoreKeys::kAccessToken, token));
    QCoro::waitFor(storage.write(SecureStoreKeys::kDeviceId, QStringLiteral("pos-bench")));
    ApiClient api(demo->baseUrl(), storage);
    AlwaysOnline network;
    EventReporter events(api, storage);
    StaffCredentialsCache staff(api, storage);
    DiagnosticsLog diagnostics{storage};
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("velmora.sqlite"));
    fillQueue(db);
    SyncService sync(db, api, storage, network, events, staff, diagnostics);
    if (g_history > 0) {
        std::vector<double> each;
        // Twenty selections with the 10,000 entries still waiting, timed before the flush's own
        // clock starts. The median keeps one slow read from setting the figure.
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
    // A batch of 0 ends the loop, whatever the cause; the count below then tells an emptied queue
    // from a flush that stopped early.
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
    // Connects to the loopback address whatever host the URL names; the host goes into the Host
    // header alone. The URL has to name its port, since QUrl::port() gives -1 without one.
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

    // Posts `body` and gives the answer's body; stops the process unless it is 200.
    QByteArray post(const QString &path, const QByteArray &token, const QByteArray &body)
    {
        QByteArray request = "POST " + (m_base.path() + path).toUtf8() + " HTTP/1.1\r\nHost: "
                + m_base.host().toUtf8() + ':' + QByteArray::number(m_base.port())
                + "\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        request += body;
        // send() may take less than it was given, so the rest goes out in further calls.
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the process without a message.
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
        // Header names may come in any case, so the search runs on a lowered copy; the buffer
        // keeps the original for the body and the error text.
        const QByteArray head = m_buffer.left(headerEnd).toLower();
        if (!head.startsWith("http/1.1 200"))
            qFatal("the bare push failed: %s", m_buffer.left(headerEnd).constData());
        const qsizetype lengthAt = head.indexOf("content-length:");
        if (lengthAt < 0)
            qFatal("the bare push's answer has no length");
        const qsizetype lineEnd = head.indexOf("\r\n", lengthAt);
        // 15 is the length of "content-length:". head ends before the blank line, so a last header
        // has no line end and head.size() stands in: in "http/1.1 200 ok\r\ncontent-length: 42"
        // the name is at 17, the size is 35, and the 3 characters " 42" give 42.
        const qsizetype length =
                head.mid(lengthAt + 15, (lineEnd < 0 ? head.size() : lineEnd) - lengthAt - 15)
                        .trimmed()
                        .toLongLong();
        // The 4 is the blank line's "\r\n\r\n". Reading the header may already have brought part
        // of the body or the whole of it, so more is read just while the buffer is short.
        const qsizetype whole = headerEnd + 4 + length;
        while (m_buffer.size() < whole)
            readMore();
        QByteArray answer = m_buffer.mid(headerEnd + 4, length);
        // Removes this answer and no more, so bytes after it would open the next one; the body was
        // taken out first.
        m_buffer.remove(0, whole);
        return answer;
    }

private:
    // Blocks until at least one byte arrives, so the loops in post() move on with each call. A 0
    // means the server closed the connection, and like an error it ends the run.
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

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("bare sqlite3: %s", sqlite3_errmsg(db));
}

// The queue on bare sqlite3, in a store the program made and filled (same
// schema and indexes, write-ahead log), with the program's sync level; each
// statement prepared once.
class BareQueue
{
public:
    explicit BareQueue(const QString &path)
    {
        {
            // AppDatabase makes the schema and fillQueue the rows; the inner scope closes the
            // store before the bare connection opens the file.
            AppDatabase store(path);
            fillQueue(store);
        }
        check(sqlite3_open(path.toUtf8().constData(), &m_db), m_db);
        // The sync level belongs to the connection and is not stored in the file, so it is set
        // here. With FULL, a commit to the write-ahead log is synced to disk before it returns.
        check(sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr), m_db);
        // Failed entries come back until their fifteenth refusal: one with retry_count 14 is
        // selected, one with 15 is not. created_at is in whole seconds, so many rows share a value
        // and the id settles their order.
        prepare("SELECT id, client_id, entity_type, operation, payload, retry_count, created_at "
                "FROM sync_queue WHERE status IN ('pending', 'failed') "
                "AND (status = 'pending' OR retry_count < 15) ORDER BY created_at, id LIMIT 50",
                &m_select);
        prepare("UPDATE sync_queue SET status = 'processed', processed_at = ? WHERE id = ?",
                &m_processed);
        prepare("UPDATE sync_queue SET status = 'failed', retry_count = ?, error_message = ? "
                "WHERE id = ?",
                &m_refused);
        // The order's id is the entry's client id. fillQueue stores no orders, so here the update
        // finds no row, but its lookup still counts as part of the write-back.
        prepare("UPDATE orders SET server_id = ?, is_synced = 1, synced_at = ? WHERE id = ?",
                &m_order);
    }
    ~BareQueue()
    {
        for (sqlite3_stmt *statement : {m_select, m_processed, m_refused, m_order})
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // The next batch, oldest first.
    QList<SyncQueueEntity> batch()
    {
        QList<SyncQueueEntity> rows;
        sqlite3_reset(m_select);
        while (sqlite3_step(m_select) == SQLITE_ROW) {
            SyncQueueEntity::Data data;
            data.id = sqlite3_column_int64(m_select, 0);
            data.clientId = text(m_select, 1);
            data.entityType = text(m_select, 2);
            data.operation = text(m_select, 3);
            data.payload = text(m_select, 4);
            data.retryCount = sqlite3_column_int64(m_select, 5);
            data.createdAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(m_select, 6));
            rows << SyncQueueEntity(data);
        }
        return rows;
    }

    // The server's results for `rows`, written back in one durable commit.
    void writeBack(const QByteArray &answer, const QList<SyncQueueEntity> &rows)
    {
        // An answer that is not JSON or has no data gives an empty array, which the size check
        // catches as long as rows were sent.
        const QJsonArray results = QJsonDocument::fromJson(answer).object()[u"data"].toArray();
        if (results.size() != rows.size())
            qFatal("the bare push's answer does not name every entry");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // One transaction for the batch: up to 50 entries with two updates each cost one synced
        // commit, not a hundred.
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), m_db);
        for (const QJsonValue &value : results) {
            const QJsonObject result = value.toObject();
            const QByteArray clientId = result[u"clientId"].toString().toUtf8();
            // Matched by client id, so the results may come in another order than the rows.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) {
                return r.clientId().toUtf8() == clientId;
            });
            if (row == rows.end())
                qFatal("the bare push's answer names an entry not sent");
            if (result[u"status"].toString() != QLatin1String("success")) {
                const QByteArray error = result[u"error"].toString().toUtf8();
                // A refused entry stays in the queue as failed, one try older, and the selection
                // takes it again while the count is below 15. SQLITE_TRANSIENT has SQLite copy the
                // text, since the binding outlives `error`.
                sqlite3_bind_int64(m_refused, 1, row->retryCount() + 1);
                sqlite3_bind_text(m_refused, 2, error.constData(), int(error.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int64(m_refused, 3, row->id());
                step(m_refused);
                continue;
            }
            sqlite3_bind_int64(m_processed, 1, now);
            sqlite3_bind_int64(m_processed, 2, row->id());
            step(m_processed);
            const QByteArray serverId = result[u"serverId"].toString().toUtf8();
            if (!serverId.isEmpty()) {
                sqlite3_bind_text(m_order, 1, serverId.constData(), int(serverId.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int64(m_order, 2, now);
                sqlite3_bind_text(m_order, 3, clientId.constData(), int(clientId.size()),
                                  SQLITE_TRANSIENT);
                step(m_order);
            }
        }
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }

private:
    void prepare(const char *sql, sqlite3_stmt **statement)
    {
        check(sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr), m_db);
    }
    // For the updates, which give no rows: one step runs them to the end, and the reset lets them
    // be bound again. An update that changes no row is SQLITE_DONE too and passes.
    void step(sqlite3_stmt *statement)
    {
        check(sqlite3_step(statement), m_db);
        sqlite3_reset(statement);
    }
    static QString text(sqlite3_stmt *statement, int column)
    {
        return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_processed = nullptr;
    sqlite3_stmt *m_refused = nullptr;
    sqlite3_stmt *m_order = nullptr;
};

double pushTheSameBatchesWithABareClient()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    QTemporaryDir dir;
    BareQueue queue(dir.filePath("velmora.sqlite"));
    const QString deviceId = QStringLiteral("pos-bench");

    PlainHttp http{QUrl(demo->baseUrl())};
    const QByteArray bearer = token.toUtf8();
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    // writeBack has to come before the next batch(), since it is what takes the sent rows out of
    // the selection. Rows that rowsWithin cuts off stay pending and come up again in a later
    // batch.
    for (QList<SyncQueueEntity> rows = queue.batch(); !rows.isEmpty(); rows = queue.batch()) {
        // The same bodies: as many entries as leave in one write.
        rows = rows.first(SyncPush::rowsWithin(deviceId, rows, SyncService::kOneWritePushBytes));
        queue.writeBack(
                http.post(QStringLiteral("/sync/push"), bearer, SyncPush::body(deviceId, rows)),
                rows);
        sent += int(rows.size());
    }
    const double ms = BenchPair::millisecondsOf(timer);
    // A refused entry would be sent and counted again, so the exact count also shows that none was
    // refused.
    if (sent != kEntries)
        qFatal("the bare client did not send every entry");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QGuiApplication> process(argc, argv, {.logRules = {}});

    // Runs both sides and reports their medians. The rate is the bare time over the project's: 800
    // ms bare against 1,000 ms gives 0.80x, below 1 when the service is slower.
    const auto flush = [](const QString &name, const QString &extra) {
        const BenchPair::Samples samples = BenchPair::alternate(
                kRounds, pushPendingThroughSyncService, pushTheSameBatchesWithABareClient);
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
    // fillQueue reads this, so from here on both sides push over the same 100,000 processed rows;
    // the flush over the fresh queue has to run before it.
    g_history = kHistory;
    flush(QStringLiteral("flush 10,000 over 100,000 processed"), QString());
    // The selection is timed in each round of the flush above.
    std::printf("selection of one batch over 100,000 processed: %.3f ms\n",
                BenchPair::median(g_selects));
    return 0;
}
