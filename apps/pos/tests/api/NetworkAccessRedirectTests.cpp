/*
 * Sends four kinds of HTTP access and the realtime handshake to loopback servers that answer with
 * a redirect, and checks where the next request goes. The first test crosses a table of accesses
 * with a table of redirect targets and five status codes; for each combination both fake servers
 * are primed, the access runs against the first, and its result is compared with the requests each
 * server recorded. An access reports success by the content it received, so a followed redirect
 * shows both in the return value and in the request log. The second test uses bare TCP servers and
 * a reply written by hand.
 */
#include "printing/PrintBridgeClient.h"
#include "core/realtime/RealtimeConnection.h"
#include "platform/update/CancellationToken.h"
#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateService.h"
#include "uikit/NetworkImage.h"

#include "FakeBackend.h"
#include "HttpRoute.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "core/update/TerminalVersion.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QCoroTask>

#include <functional>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

// Every network access of the program besides the API client (update check
// and download, pictures, the print bridge, the realtime socket's handshake)
// follows a redirect at most within the server it asked; nothing it meant for
// that server reaches another origin.
namespace {

QByteArray pngBytes()
{
    // A real, decodable image, because the picture access reports success only after the loader
    // has signalled that it is ready. QBuffer writes straight into `bytes`, so the array is
    // complete once save() returns.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One network access: it asks `origin` for "/start" and says whether it got
// what "/moved" answers there.
struct Access
{
    const char *name;
    // False for an access that has to fail on a redirect even when it stays on the same server.
    // The test combines this with the target's `sameOrigin` to get the expected outcome.
    bool followsWithinOrigin;
    // Blocks until the access has finished, so the request logs can be read as soon as it returns.
    std::function<bool(const QUrl &origin)> run;
};

QList<Access> accesses()
{
    return {
            {"update check", true,
             [](const QUrl &origin) {
                 // The environment belongs to the whole process, so the earlier value is kept and
                 // put back before returning. The variable stays set until check() has completed,
                 // which covers a read on construction as well as one during the check.
                 const QByteArray programManifest = qgetenv("VELMORA_UPDATE_MANIFEST_URL");
                 qputenv("VELMORA_UPDATE_MANIFEST_URL", origin.toString().toUtf8() + "/start");
                 UpdateService updates{terminalVersion()};
                 const bool found = QCoro::waitFor(updates.check()).has_value();
                 qputenv("VELMORA_UPDATE_MANIFEST_URL", programManifest);
                 return found;
             }},
            {"update download", true,
             [](const QUrl &origin) {
                 UpdateInstallerService installer;
                 return waitOrThrow(installer.download(origin.toString() + "/start",
                                                       CancellationToken(), {}))
                         .ok();
             }},
            {"picture", true,
             [](const QUrl &origin) {
                 NetworkImageLoader loader({});
                 const QString address = origin.toString() + "/start";
                 // Both spies exist before pixmap() is called, so a signal raised during that very
                 // call is counted too. The returned pixmap is ignored: the outcome is read from
                 // the signals.
                 QSignalSpy ready(&loader, &NetworkImageLoader::ready);
                 QSignalSpy failed(&loader, &NetworkImageLoader::failed);
                 (void)loader.pixmap(address, QSize(4, 4));
                 // Either signal ends the wait, since a failed load is the expected outcome for
                 // most targets. Only ten seconds with neither signal is an error in itself.
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); },
                                             10000));
                 return !ready.isEmpty();
             }},
            {"print bridge", false,
             [](const QUrl &origin) {
                 PrintBridgeClient bridge(origin);
                 return waitOrThrow(bridge.listPrinters()).size() == 1;
             }},
    };
}

class NetworkAccessRedirectTest : public TempHomeTest
{
protected:
    FakeBackend origin;
    // A second server on its own port, which makes it another origin on the same machine. It
    // answers "/moved" just as the first does, so an access that strayed there would look
    // successful and be noticed twice.
    FakeBackend elsewhere;
    // Members are initialised in the order they are declared, so `elsewhere` has to stay above
    // this line for its port to be readable here.
    HttpRoute route{elsewhere.port()};
};

TEST_F(NetworkAccessRedirectTest, RedirectsAreFollowedAtMostWithinTheServerAsked)
{
    const QByteArray here = QByteArray::number(origin.port());
    const QByteArray there = QByteArray::number(elsewhere.port());
    const struct
    {
        const char *name;
        QByteArray location;
        bool sameOrigin;
    } targets[] = {
            {"same origin", "http://127.0.0.1:" + here + "/moved", true},
            {"same origin, relative", "/moved", true},
            {"another https host", "https://elsewhere.example.test/moved", false},
            {"plain http elsewhere", "http://elsewhere.example.test:" + there + "/moved", false},
            {"another loopback origin", "http://127.0.0.1:" + there + "/moved", false},
            {"this machine by another name", "http://localhost:" + here + "/moved", false},
    };
    // What each access takes for a success, wherever it is asked for: the
    // manifest, the printer list, else a picture (the installer's bytes).
    const auto serve = [](FakeBackend &server, const QByteArray &access) {
        FakeResponse answer;
        if (access == "update check") {
            answer = FakeResponse::json(200, QJsonObject{{"latest", "9.9.9"}});
        } else if (access == "print bridge") {
            answer = FakeResponse::json(
                    200, QJsonObject{{"data", QJsonArray{QJsonObject{{"target", "usb:1"}}}}});
        } else {
            // Shared by the picture and the update download: the download needs only some bytes,
            // the picture needs them to decode.
            answer.body = pngBytes();
            answer.contentType = "image/png";
        }
        server.on("GET", "/moved", answer);
        // The signature has a path of its own, so asking for it does not change the count of
        // "/moved" requests checked below.
        server.on("GET", "/start.sig", FakeResponse::json(200, "signature"));
    };

    for (const int status : {301, 302, 303, 307, 308}) {
        for (const auto &target : targets) {
            for (const Access &access : accesses()) {
                SCOPED_TRACE(QStringLiteral("%1 to %2, %3")
                                     .arg(status)
                                     .arg(QString::fromLatin1(target.name),
                                          QString::fromLatin1(access.name))
                                     .toStdString());
                // The answer at "/moved" depends on the access, so both servers are primed again
                // for each combination. The logs are then cleared, which keeps each count to the
                // requests of one run.
                serve(origin, access.name);
                serve(elsewhere, access.name);
                origin.clearRequests();
                elsewhere.clearRequests();
                origin.on("*", "/start", FakeResponse::redirect(status, target.location));

                // For example, "picture" with the relative target expects true and one "/moved"
                // request; "picture" with "another loopback origin" expects false and none.
                const bool followed = target.sameOrigin && access.followsWithinOrigin;
                EXPECT_EQ(access.run(origin.baseUrl()), followed);
                EXPECT_TRUE(elsewhere.requests().isEmpty()) << "a request reached another origin";
                // This count is what catches a followed "localhost" redirect: that address leads
                // back to the first server, so the log of `elsewhere` would stay empty either way.
                EXPECT_EQ(origin.requestsTo("/moved").size(), followed ? 1 : 0);
            }
        }
    }
}

// A server that answers the WebSocket upgrade with a redirect: the realtime
// connection fails, and the address it names hears nothing.
TEST_F(NetworkAccessRedirectTest, TheRealtimeHandshakeFollowsNoRedirect)
{
    QTcpServer redirecting;
    QTcpServer target;
    ASSERT_TRUE(redirecting.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    // Counts accepted connections, not requests, so a client that merely connects and sends
    // nothing is noticed. It is not reset between status codes.
    int reached = 0;
    QObject::connect(&target, &QTcpServer::newConnection, [&] {
        ++reached;
        delete target.nextPendingConnection();
    });
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // `status` is captured by value because the handler runs later, from the event loop. Each
        // round connects its own handler, and the disconnect at the end of the round removes it;
        // otherwise the first round's handler would take the next connection and answer with the
        // old status.
        QObject::connect(&redirecting, &QTcpServer::newConnection, &redirecting, [&, status] {
            QTcpSocket *peer = redirecting.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, status, &target] {
                if (!peer->readAll().contains("\r\n\r\n"))
                    return;
                peer->write("HTTP/1.1 " + QByteArray::number(status)
                            + " Moved\r\nLocation: http://127.0.0.1:"
                            + QByteArray::number(target.serverPort())
                            + "/socket.io/?EIO=4&transport=websocket\r\nContent-Length: 0\r\n\r\n");
            });
        });
        std::unique_ptr<RealtimeConnection> connection = openSocketIoConnection(
                {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(redirecting.serverPort())),
                 QStringLiteral("/realtime"),
                 QStringLiteral("tok"),
                 {}});
        // The spy is attached after the connection was opened, so connectError has to arrive
        // later, from the event loop, to be seen.
        QSignalSpy failed(connection.get(), &RealtimeConnection::connectError);
        EXPECT_TRUE(failed.wait(10000));
        // Gives a late connection to the target time to be accepted and counted, since
        // newConnection is delivered only while events are processed.
        QTest::qWait(200);
        EXPECT_EQ(reached, 0);
        connection->close();
        redirecting.disconnect();
    }
}

} // namespace
