/*
 * Checks the fake HTTP server itself over real connections made with Qt's network client. A test
 * registers a route, sends a request from a coroutine and waits for it, then compares the reply
 * and the recorded request with what was sent.
 */
#include "FakeBackend.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>

#include <gtest/gtest.h>

// The fixture every HTTP client test relies on: routes, delays and the record.
TEST(FakeBackend, AnswersFromRouteTableAndRecordsRequests)
{
    FakeBackend backend;
    ASSERT_NE(backend.port(), 0);
    backend.onJson("POST", QStringLiteral("/api/v1/echo"), 201, QJsonObject{{"ok", true}});

    QNetworkAccessManager nam;
    auto run = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
        QNetworkRequest request(
                backend.baseUrl().resolved(QUrl(QStringLiteral("/api/v1/echo?x=1"))));
        request.setRawHeader("X-Tenant-Id", "t1");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The caller owns the reply, so a unique_ptr frees it once the status and body are copied
        // out.
        std::unique_ptr<QNetworkReply> reply(co_await nam.post(request, QByteArray("{\"a\":1}")));
        co_return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->readAll()};
    };
    const auto [status, body] = QCoro::waitFor(run());
    EXPECT_EQ(status, 201);
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value("ok").toBool(), true);

    ASSERT_EQ(backend.requests().size(), 1);
    const RecordedRequest seen = backend.requests().first();
    EXPECT_EQ(seen.method, "POST");
    // The route was registered without "?x=1" and still matched; the record keeps path and query
    // apart.
    EXPECT_EQ(seen.path, QStringLiteral("/api/v1/echo"));
    EXPECT_EQ(seen.query.queryItemValue("x"), QStringLiteral("1"));
    // Sent as "X-Tenant-Id" and looked up in lower case, since HTTP header names ignore case.
    EXPECT_EQ(seen.header("x-tenant-id"), "t1");
    EXPECT_EQ(seen.json().value("a").toInt(), 1);
}

TEST(FakeBackend, UnroutedPathIs404AndDelayIsHonoured)
{
    FakeBackend backend;
    backend.onJson("GET", QStringLiteral("/slow"), 200, QJsonObject{}, 300);
    QNetworkAccessManager nam;
    auto get = [&](QString path) -> QCoro::Task<int> {
        std::unique_ptr<QNetworkReply> reply(
                co_await nam.get(QNetworkRequest(backend.baseUrl().resolved(QUrl(path)))));
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(QCoro::waitFor(get(QStringLiteral("/missing"))), 404);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(QCoro::waitFor(get(QStringLiteral("/slow"))), 200);
    // The route waits 300 ms; the limit of 250 leaves room for timer inaccuracy.
    EXPECT_GE(timer.elapsed(), 250);
}
