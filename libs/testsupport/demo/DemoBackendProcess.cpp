/*
 * Runs the demo back end as a child process and talks to it over HTTP, blocking the caller at each
 * step. The constructor starts the server and reads its output until the line with its address
 * appears; that address goes to m_baseUrl, which every request is built on. An empty m_baseUrl
 * marks a server that never got ready, and requests then return at once with status 0. Sign-in and
 * the control calls are thin layers over request. What the process prints gathers in m_output,
 * which also explains a failed start.
 */
#include "DemoBackendProcess.h"
#include "DemoBackendDir.h"
#include "TestPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

DemoBackendProcess::DemoBackendProcess()
    : DemoBackendProcess(QList<QPair<QString, QString>>{})
{
}

DemoBackendProcess::DemoBackendProcess(const QList<QPair<QString, QString>> &environment)
    : DemoBackendProcess(environment,
                         [](QProcess &process, const QString &program,
                            const QStringList &arguments) { process.start(program, arguments); })
{
}

DemoBackendProcess::DemoBackendProcess(const QList<QPair<QString, QString>> &environment,
                                       const Starter &start)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        m_output = "node was not found on the PATH";
        return;
    }
    m_process.setWorkingDirectory(demoBackendDir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The lowest hashing cost for the PINs and passwords unless asked for
    // another: nothing here depends on it, and a PIN sign-in hashes once per
    // staff member.
    if (!env.contains(QStringLiteral("VELMORA_DEMO_SECRET_COST")))
        env.insert(QStringLiteral("VELMORA_DEMO_SECRET_COST"), QStringLiteral("2"));
    // Inserted last, so the caller's values win over both the inherited environment and the
    // default cost above.
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    m_process.setProcessEnvironment(env);
    // Errors and normal output share one stream, so the ready line and the reason for a failed
    // start both end up in m_output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    stopWithTestProcess(m_process);
    // Port 0 lets the system choose a free port, so several servers can run side by side; the real
    // number is read from the ready line.
    start(m_process, node,
          {QStringLiteral("src/server.js"), QStringLiteral("--port"), QStringLiteral("0"),
           QStringLiteral("--control")});
    static const QRegularExpression ready(
            QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api/v1)"));
    // Node starts in well under a second; a loaded machine can take many.
    const QDeadlineTimer deadline(60000);
    // The wait also fails when the process ends or could not start, so such a failure does not use
    // up the whole minute. Matching runs over all the output so far, as the line may arrive in
    // pieces.
    while (!deadline.hasExpired() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        m_output += m_process.readAll();
        const auto match = ready.match(QString::fromUtf8(m_output));
        if (match.hasMatch()) {
            m_baseUrl = match.captured(1);
            m_port = quint16(QUrl(m_baseUrl).port());
            return;
        }
    }
    m_output += m_process.readAll();
}

// Asks the server to end and kills it only if it is still there after 5 s.
DemoBackendProcess::~DemoBackendProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray DemoBackendProcess::output()
{
    // What the back end has written but the event loop has not yet read: its
    // line for a request is out before its answer, and a caller that just had
    // the answer expects to find the line.
    while (m_process.waitForReadyRead(0)) { }
    m_output += m_process.readAll();
    return m_output;
}

DemoBackendProcess::Reply DemoBackendProcess::request(const QByteArray &method, const QString &path,
                                                      const QJsonValue &body,
                                                      const QString &accessToken)
{
    if (!isRunning())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    // A body that is neither an object nor an array, such as the default null, is sent as no data.
    QByteArray data;
    if (body.isObject())
        data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context, so a timer still pending when this method returns goes with
    // it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // A reply that has already finished would not signal again, and the loop would sit until the
    // timer.
    if (!reply->isFinished())
        loop.exec();
    Reply answer;
    if (reply->isFinished()) {
        // An HTTP error still has its status and body here; a failed connection has no status
        // attribute, which reads as 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        answer.body =
                document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // Ends a request that ran into the time limit. The reply is deleted here, before the manager
    // that made it goes out of scope.
    reply->abort();
    delete reply;
    return answer;
}

QString DemoBackendProcess::signIn(const QString &pin)
{
    const Reply reply =
            request("POST", QStringLiteral("/auth/login"),
                    QJsonObject{{"pin", pin}, {"tenantSlug", QStringLiteral("velmora-demo")}});
    // A missing level reads as an empty object, so a refused sign-in gives an empty token.
    return reply.body.toObject()
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("tokens"))
            .toObject()
            .value(QStringLiteral("accessToken"))
            .toString();
}

QJsonArray DemoBackendProcess::received()
{
    // No answer and nothing pushed both give an empty array.
    return request("GET", QStringLiteral("/control/received"))
            .body.toObject()
            .value(QStringLiteral("data"))
            .toArray();
}

void DemoBackendProcess::refuse(const QString &clientId)
{
    request("POST", QStringLiteral("/control/refuse"), QJsonObject{{"clientId", clientId}});
}
