#pragma once

#include "socketio/SocketIoClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <optional>

// Waits on the event loop until `done` holds or `ms` pass. The loop sleeps
// only until the next event (a frame, a timer), and a 2 ms tick bounds its
// sleep, so a handshake of several round trips is not slowed by the fixed
// 10 ms naps of QTest::qWaitFor.
template<typename Predicate>
bool waitUntil(Predicate done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// What a client and one of its sockets said, in order, with the time since
// the probe was made.
struct ClientProbe
{
    QStringList log; // "opened", "closed:<reason>", "error:<text>", "connect", ...
    QStringList errors;
    QStringList closeReasons;
    QList<std::pair<int, int>> reconnects; // attempt, delay
    QList<qint64> reconnectAt;             // ms since the probe was made
    int connects = 0;
    QStringList connectErrors;
    QStringList disconnects;
    QElapsedTimer clock;

    ClientProbe() { clock.start(); }

    void watch(velmora::socketio::Client *client)
    {
        QObject::connect(client, &velmora::socketio::Client::opened, client,
                         [this] { log << "opened"; });
        QObject::connect(client, &velmora::socketio::Client::closed, client,
                         [this](const QString &reason) {
                             log << "closed:" + reason;
                             closeReasons << reason;
                         });
        QObject::connect(client, &velmora::socketio::Client::error, client,
                         [this](const QString &text) {
                             log << "error:" + text;
                             errors << text;
                         });
        QObject::connect(client, &velmora::socketio::Client::reconnecting, client,
                         [this](int attempt, int delay) {
                             reconnects << std::pair(attempt, delay);
                             reconnectAt << clock.elapsed();
                         });
    }

    void watch(velmora::socketio::Socket *socket)
    {
        QObject::connect(socket, &velmora::socketio::Socket::connectedToServer, socket, [this] {
            log << "connect";
            ++connects;
        });
        QObject::connect(socket, &velmora::socketio::Socket::connectError, socket,
                         [this](const QString &message) {
                             log << "connect_error:" + message;
                             connectErrors << message;
                         });
        QObject::connect(socket, &velmora::socketio::Socket::disconnected, socket,
                         [this](const QString &reason) {
                             log << "disconnect:" + reason;
                             disconnects << reason;
                         });
    }
};

// The outcome of one acknowledged send.
struct AckResult
{
    bool called = false;
    std::optional<QJsonArray> args;
    QString error;

    velmora::socketio::AckCallback callback()
    {
        return [this](std::optional<QJsonArray> a, const QString &e) {
            called = true;
            args = std::move(a);
            error = e;
        };
    }
};
