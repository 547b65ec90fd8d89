/*
 * Records each request, looks up its route and settles the answer at once, then sends that answer
 * now, after a delay or when the test releases it. Ordinary answers go through the HTTP server's
 * responder; those without a length or sent byte by byte are written to the socket directly. The
 * request list, the route table and the list of held answers are the shared state. Since a request
 * is recorded before its answer goes out, a client that has its answer is already counted.
 */
#include "FakeBackend.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    // Methods not listed share this name, so they reach only routes for "OTHER" or "*".
    default: return "OTHER";
    }
}
// An answer written on the socket itself: without a length (the connection
// closes after the body) or one byte at a time.
void writeRawAnswer(const QPointer<QTcpSocket> &socket, const FakeResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Without a length, the client can tell the end of the body only by the connection closing.
    head += response.announceLength
            ? "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n"
            : QByteArray("Connection: close\r\n");
    socket->write(head + "\r\n");
    if (response.dripIntervalMs <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // The socket owns the timer, so a client that leaves ends the drip too.
    auto *drip = new QTimer(socket.data());
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(drip, &QTimer::timeout, socket.data(), [socket, drip, sent, response] {
        // The end is noticed one tick after the last byte: 3 bytes at 10 ms go out at about 10, 20
        // and 30 ms, and the timer stops at 40. With an announced length the connection then stays
        // open.
        if (*sent >= response.body.size()) {
            drip->stop();
            if (!response.announceLength)
                socket->disconnectFromHost();
            return;
        }
        socket->write(response.body.mid((*sent)++, 1));
    });
    drip->start(response.dripIntervalMs);
}
} // namespace

FakeResponse FakeResponse::json(int status, const QJsonValue &value, int delayMs)
{
    FakeResponse response;
    response.status = status;
    // A JSON document holds only an object or an array, so other values are wrapped in an array
    // and lose the brackets again: 5 becomes "[5]", then "5". Null and undefined leave the body
    // empty.
    if (value.isObject())
        response.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        response.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (!value.isUndefined() && !value.isNull())
        response.body =
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    response.delayMs = delayMs;
    return response;
}

FakeResponse FakeResponse::redirect(int status, const QByteArray &location)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

FakeBackend::FakeBackend(QObject *parent)
    : QAbstractHttpServer(parent)
{
    m_port = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeBackend::on(const QByteArray &method, const QString &path, Handler handler)
{
    // The new route goes to the end of the table, even when it replaces an earlier one; this
    // matters where "*" and a named method share a path.
    m_routes.removeIf([&](const Route &r) { return r.method == method && r.path == path; });
    m_routes.append({method, path, std::move(handler)});
}

void FakeBackend::on(const QByteArray &method, const QString &path, FakeResponse response)
{
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeBackend::onJson(const QByteArray &method, const QString &path, int status,
                         const QJsonValue &body, int delayMs)
{
    on(method, path, FakeResponse::json(status, body, delayMs));
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const auto &request : m_requests)
        if (request.path == path)
            found.append(request);
    return found;
}

// The method is compared literally here: "*" does not stand for any method as it does in a route.
qsizetype FakeBackend::countOf(const QByteArray &method, const QString &path) const
{
    qsizetype count = 0;
    for (const auto &request : m_requests)
        count += (request.method == method && request.path == path) ? 1 : 0;
    return count;
}

// The first match in table order wins, so a "*" route added before a "GET" route for the same path
// answers the GET too. The pointer leads into m_routes and holds only until the table changes.
const FakeBackend::Route *FakeBackend::findRoute(const RecordedRequest &request) const
{
    for (const auto &route : m_routes)
        if ((route.method == "*" || route.method == request.method) && route.path == request.path)
            return &route;
    return nullptr;
}

bool FakeBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    // This form is percent-decoded, and routes compare against it: "/a%2Fb" matches a route for
    // "/a/b".
    recorded.path = request.url().path();
    recorded.encodedPath = request.url().path(QUrl::FullyEncoded);
    recorded.query = QUrlQuery(request.url());
    // Lower-case names let header() find them in any spelling. When a name repeats, the last value
    // read stays.
    for (const auto &[name, value] : request.headers())
        recorded.headers.insert(name.toLower(), value);
    recorded.body = request.body();
    m_requests.append(recorded);
    // Sent before the route lookup, so a directly connected slot can still add or change the route
    // for this very request.
    emit requestReceived(recorded);

    const Route *route = findRoute(recorded);
    const FakeResponse response = route
            ? route->handler(recorded)
            : FakeResponse::json(
                    404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no route")}});

    // A responder can be moved but not copied, while the std::function that may hold the answer
    // needs copyable captures; hence the shared pointer.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> guard(socket);
    auto answer = [responder, response, guard] {
        // The client may have gone during a delay or a hold; with its socket deleted there is
        // nothing to answer.
        if (!guard)
            return;
        if (response.hangUp) {
            guard->abort();
            return;
        }
        if (!response.announceLength || response.dripIntervalMs > 0) {
            writeRawAnswer(guard, response);
            return;
        }
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
        responder->writeHeader("Content-Type", response.contentType);
        for (const auto &[name, value] : response.headers)
            responder->writeHeader(name, value);
        responder->writeHeader("Content-Length", QByteArray::number(response.body.size()));
        responder->writeBody(response.body);
    };
    auto send = [this, answer, delayMs = response.delayMs] {
        // With this object as context, a pending delay is dropped when the back end is destroyed.
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, answer);
        else
            answer();
    };
    if (response.held)
        m_held.append(send);
    else
        send();
    // True marks the request as handled, so the base class does not go on to missingHandler.
    return true;
}

void FakeBackend::releaseHeld()
{
    // The list is emptied before anything is sent, so heldCount() is already 0, and a request held
    // meanwhile waits for the next release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &send : held)
        send();
}

void FakeBackend::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is handled in handleRequest.
}
