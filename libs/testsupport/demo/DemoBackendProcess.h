#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The demo back end (tools/demo-backend) as a child process, for end-to-end
// tests and benchmarks: started with Node on a free port of 127.0.0.1 and with
// its control channel, stopped when the object goes. Needs `node` on the PATH
// and the back end's packages installed (scripts/setup does it).
//
//     DemoBackendProcess demo;
//     ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
//     ApiClient api(demo.baseUrl());
class DemoBackendProcess
{
public:
    struct Reply
    {
        int status = 0; // 0: no answer
        QJsonValue body;
    };

    DemoBackendProcess();
    // With these environment variables set for the server
    // ({"VELMORA_DEMO_ACCESS_TTL_SECONDS", "2"}: tokens that expire quickly).
    explicit DemoBackendProcess(const QList<QPair<QString, QString>> &environment);
    // Started by `start` (the program, its arguments) instead of directly, so it
    // may run elsewhere, as in a namespace of a lab network.
    using Starter = std::function<void(QProcess &process, const QString &program,
                                       const QStringList &arguments)>;
    DemoBackendProcess(const QList<QPair<QString, QString>> &environment, const Starter &start);
    ~DemoBackendProcess();
    DemoBackendProcess(const DemoBackendProcess &) = delete;
    DemoBackendProcess &operator=(const DemoBackendProcess &) = delete;

    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    // "http://127.0.0.1:<port>/api/v1"; empty when it did not start.
    QString baseUrl() const { return m_baseUrl; }
    // The port it listens on (127.0.0.1 where it runs); 0 when it did not start.
    quint16 port() const { return m_port; }
    // From now on `request` and the rest go to this base address: a way to
    // it from here when it runs where 127.0.0.1 is another machine's.
    void reachThrough(const QString &baseUrl) { m_baseUrl = baseUrl; }
    // What the process printed (the reason when it did not start), up to this
    // moment: a request's line is there once its answer has come.
    QByteArray output();

    // One request below the base address, waited for (at most 30 s).
    Reply request(const QByteArray &method, const QString &path, const QJsonValue &body = {},
                  const QString &accessToken = {});
    // A staff member's access token from a PIN sign-in of the demo restaurant.
    QString signIn(const QString &pin = QStringLiteral("3333"));

    // The control channel: every item pushed so far, in arrival order.
    QJsonArray received();
    // From now on items with this clientId are answered "error".
    void refuse(const QString &clientId);

private:
    QProcess m_process;
    QString m_baseUrl;
    quint16 m_port = 0;
    QByteArray m_output;
};
