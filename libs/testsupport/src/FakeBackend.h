#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// One request as the fake back end received it.
struct RecordedRequest
{
    QByteArray method;   // "GET", "POST", ...
    QString path;        // without the query
    QString encodedPath; // the same as sent, percent-encodings kept ("a%2Fb" stays one segment)
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// What the fake back end answers to one request.
struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;     // answer only after this long (time-out tests)
    bool hangUp = false; // close the connection without answering
    // More header lines ("Location" of a redirect).
    QList<QPair<QByteArray, QByteArray>> headers;
    // false: no Content-Length; the body goes out and the connection closes.
    bool announceLength = true;
    // > 0: the body goes out one byte at each interval (a server that keeps
    // a request busy without ever finishing it in time).
    int dripIntervalMs = 0;
    // true: the answer waits until the test calls FakeBackend::releaseHeld(), so
    // a test sees the client while its request is still open however slowly
    // the machine runs (a delay only makes that likely).
    bool held = false;

    static FakeResponse json(int status, const QJsonValue &value, int delayMs = 0);
    // An answer of `status` sending the client to `location`.
    static FakeResponse redirect(int status, const QByteArray &location);
};

// An HTTP server on 127.0.0.1 with a free port that answers from a route table
// filled by the test and records every request it receives. Unrouted requests
// get 404 with {"message":"no route"}.
class FakeBackend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeBackend(QObject *parent = nullptr);

    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // Routes match the method ("*" for any) and the exact path. A later route
    // for the same method and path replaces the earlier one.
    void on(const QByteArray &method, const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, FakeResponse response);
    void onJson(const QByteArray &method, const QString &path, int status, const QJsonValue &body,
                int delayMs = 0);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    qsizetype countOf(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // Sends the answers that wait for the test (FakeResponse::held), in the
    // order their requests came; any delay of theirs starts now.
    void releaseHeld();
    qsizetype heldCount() const { return m_held.size(); }

signals:
    void requestReceived(const RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };
    const Route *findRoute(const RecordedRequest &request) const;

    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QList<std::function<void()>> m_held;
};
