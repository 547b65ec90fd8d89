/*
 * Checks the bytes SyncJson writes and the decisions SyncPush makes around one push: which payload
 * text counts as an object, how many rows fit in a body, which result closes which row, and which
 * failures refuse the whole body. No server or database is involved, as entry() and answer() build
 * the rows and the replies in memory. Written texts are compared exactly, so member order and
 * number format are fixed here too.
 */
#include "platform/api/ApiException.h"
#include "core/database/tables/SyncQueue.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncPush.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace velmora::platform;
using namespace velmora::pos;

// The texts the server reads: payloads, amounts, the push item's time, and the
// reading of its answer.
namespace {

TEST(SyncJson, AmountsAreAlwaysFloatingPointAndReadBackExactly)
{
    // A whole amount gets ".0", so 2 is written as 2.0. The sum 0.1 + 0.2 needs 17 digits to read
    // back as the same double, while 0.1 stays short. Negative zero loses its sign, and NaN and
    // infinity become null because JSON has no number for them.
    const struct
    {
        double value;
        QByteArray text;
    } cases[] = {
            {2, "2.0"},
            {0, "0.0"},
            {-0.0, "0.0"},
            {-3, "-3.0"},
            {12.5, "12.5"},
            {0.1, "0.1"},
            {0.1 + 0.2, "0.30000000000000004"},
            {1234567.89, "1234567.89"},
            {1e21, "1e+21"},
            {1.5e-7, "1.5e-07"},
            {std::numeric_limits<double>::quiet_NaN(), "null"},
            {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QByteArray written = SyncJson().amount("a", c.value).bytes();
        EXPECT_EQ(written, "{\"a\":" + c.text + "}");
        const QJsonDocument read = QJsonDocument::fromJson(written);
        ASSERT_TRUE(read.isObject());
        if (std::isfinite(c.value))
            EXPECT_EQ(read.object().value("a").toDouble(), c.value);
    }
}

TEST(SyncJson, TextsAreEscapedSoAnyTextReadsBackUnchanged)
{
    const QString texts[] = {
            QStringLiteral("plain"),
            QStringLiteral("quote \" and backslash \\"),
            QStringLiteral("lines\nand\ttabs\r"),
            QString(QChar(0x01)) + QChar(0x1F) + QStringLiteral("controls"),
            QStringLiteral("Şəki çörəyi — 2 × ₼"),
            QStringLiteral("\",\"injected\":\"x"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray written = SyncJson().text("notes", text).bytes();
        QJsonParseError error{};
        const QJsonDocument read = QJsonDocument::fromJson(written, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << written.toStdString();
        // Written unescaped, the last text would give {"notes":"","injected":"x"}, which parses
        // without an error, so the keys have to be checked as well as the value.
        EXPECT_EQ(read.object().keys(), QStringList{"notes"});
        EXPECT_EQ(read.object().value("notes").toString(), text);
    }
}

TEST(SyncJson, MembersKeepTheOrderTheyWereAdded)
{
    SyncJson line;
    line.text("productId", "p-1").amount("quantity", 2).amount("discountPercent", 0);
    SyncJson payload;
    payload.text("orderType", "DINE_IN")
            .nullableText("tableId", std::nullopt)
            .nullableText("customerId", QStringLiteral("c-1"))
            .integer("guestCount", 2)
            .boolean("flag", false)
            .null("notes")
            .list("items", SyncJson::List().add(line).add(SyncJson()))
            .object("extra", SyncJson().amount("fee", 1));
    // The text itself is compared because QJsonObject sorts its keys, and parsing would hide a
    // changed order. An empty optional is written as null and not left out, and integer() gives 2
    // where amount() gives 2.0.
    EXPECT_EQ(payload.bytes(),
              R"({"orderType":"DINE_IN","tableId":null,"customerId":"c-1","guestCount":2,)"
              R"("flag":false,"notes":null,"items":[{"productId":"p-1","quantity":2.0,)"
              R"("discountPercent":0.0},{}],"extra":{"fee":1.0}})");
    EXPECT_EQ(SyncJson().bytes(), "{}");
}

TEST(SyncPush, TimestampsAreLocalWallClockWithMilliseconds)
{
    // A QDateTime built without a zone is local time. The text has three millisecond digits even
    // when they are zero, and carries no Z or offset.
    EXPECT_EQ(SyncPush::timestamp(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9))),
              "2025-03-07T14:05:09.000");
    EXPECT_EQ(SyncPush::timestamp(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0))),
              "2026-01-02T00:00:00.000");
    // A time given in another zone is written as this machine's wall clock.
    const QDateTime local(QDate(2025, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(SyncPush::timestamp(local.toUTC()), "2025-03-07T14:05:09.000");
}

TEST(SyncPush, OnlyTheTextOfOneObjectIsAPayload)
{
    // The whole text must be one object, with only spaces around it. The last case shows why a
    // look at the first brace is not enough: placed after a "payload" key, {"a":1},"x":{} would
    // add a member x to the enclosing object.
    const struct
    {
        QString text;
        bool object;
    } cases[] = {
            {R"({"a":1})", true}, {R"(  {"a":[1,{}]}  )", true},
            {"{}", true},         {"[1,2]", false},
            {"\"text\"", false},  {"12", false},
            {"", false},          {R"({"a":1}{"b":2})", false},
            {R"({"a":1)", false}, {R"({"a":1},"x":{})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SyncPush::isObjectText(c.text), c.object);
    }
}

// Builds a pending row for creating an order; the id and clientId are what the tests tell rows
// apart by.
SyncQueueEntity entry(qint64 id, const QString &clientId, qint64 retryCount = 0)
{
    SyncQueueEntity::Data data;
    data.id = id;
    data.clientId = clientId;
    data.entityType = QStringLiteral("order");
    data.operation = QStringLiteral("create");
    data.payload = QStringLiteral("{}");
    data.status = QStringLiteral("pending");
    data.retryCount = retryCount;
    return SyncQueueEntity(data);
}

// Wraps the results in the "data" member that readAnswer() looks for; if that is missing or not an
// array, readAnswer() throws.
QJsonObject answer(const QJsonArray &results)
{
    return QJsonObject{{"data", results}};
}

TEST(SyncPush, AnswersAreMatchedToTheFirstRowNotYetClosed)
{
    // Rows 1 and 3 share the clientId "a", so the first "a" result closes row 1, the second closes
    // row 3 and the third finds no row left. Outcomes follow the order of the answer, not of the
    // batch: 1, 3, 2.
    const QList<SyncQueueEntity> batch{entry(1, "a"), entry(2, "b"), entry(3, "a")};
    const SyncPush::Answer read = SyncPush::readAnswer(
            answer({QJsonObject{{"clientId", "a"}, {"status", "success"}, {"serverId", "s-1"}},
                    QJsonObject{{"clientId", "zz"}, {"status", "success"}},
                    QJsonObject{{"clientId", "a"}, {"status", "rejected"}, {"error", "late"}},
                    QJsonObject{{"clientId", "a"}, {"status", "success"}},
                    QJsonObject{{"clientId", "b"},
                                {"status", "error"},
                                {"error", QJsonObject{{"code", 7}}}}}),
            batch);
    EXPECT_FALSE(read.malformed.has_value());
    ASSERT_EQ(read.outcomes.size(), 3); // the unknown and the third "a" close nothing
    EXPECT_EQ(read.outcomes.at(0).row.id(), 1);
    EXPECT_TRUE(read.outcomes.at(0).accepted);
    EXPECT_EQ(read.outcomes.at(0).serverId, "s-1");
    EXPECT_EQ(read.outcomes.at(1).row.id(), 3);
    EXPECT_FALSE(read.outcomes.at(1).accepted); // any word but "success" is a refusal
    EXPECT_EQ(read.outcomes.at(1).error, "late");
    EXPECT_EQ(read.outcomes.at(2).row.id(), 2);
    // An error that arrives as an object is kept as its compact JSON text, so its details are not
    // lost.
    EXPECT_EQ(read.outcomes.at(2).error, R"({"code":7})");
}

TEST(SyncPush, AMalformedResultStopsTheReadingThere)
{
    const QList<SyncQueueEntity> batch{entry(1, "a"), entry(2, "b")};
    // Four ways to be malformed: no clientId, no status, a clientId that is not text, and a result
    // that is not an object.
    const QJsonValue bad[] = {QJsonObject{{"status", "success"}}, QJsonObject{{"clientId", "b"}},
                              QJsonObject{{"clientId", 2}, {"status", "success"}}, QJsonValue(7)};
    for (const QJsonValue &result : bad) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{result}).toJson().toStdString());
        const SyncPush::Answer read = SyncPush::readAnswer(
                answer({QJsonObject{{"clientId", "a"}, {"status", "success"}}, result,
                        QJsonObject{{"clientId", "b"}, {"status", "success"}}}),
                batch);
        // The result before the bad one still counts, while the good one for "b" after it is not
        // read, so row 2 is left without an outcome.
        ASSERT_EQ(read.outcomes.size(), 1);
        EXPECT_EQ(read.outcomes.first().row.id(), 1);
        EXPECT_TRUE(read.malformed.has_value());
    }
    // With no list to read there is not even a partial result, so readAnswer() throws here and
    // does not merely set malformed.
    EXPECT_THROW(SyncPush::readAnswer(QJsonObject{}, batch), std::runtime_error);
    EXPECT_THROW(SyncPush::readAnswer(QJsonArray{}, batch), std::runtime_error);
    EXPECT_THROW(SyncPush::readAnswer(QJsonObject{{"data", "none"}}, batch), std::runtime_error);
    // A list that closes none of the rows sent is no answer about them either.
    EXPECT_THROW(SyncPush::readAnswer(answer(QJsonArray{}), batch), std::runtime_error);
    EXPECT_THROW(SyncPush::readAnswer(
                         answer({QJsonObject{{"clientId", "zz"}, {"status", "success"}}}), batch),
                 std::runtime_error);
}

TEST(SyncPush, ABodyTakesTheLeadingRowsThatFitTheCapAndAlwaysTheFirst)
{
    QList<SyncQueueEntity> rows;
    for (int i = 1; i <= 4; ++i)
        rows << entry(i, QStringLiteral("row-%1").arg(i));
    const QString device = QStringLiteral("pos-1");
    // The caps are measured from real bodies, so the cases hold even if the fields of an item
    // change. A body exactly as large as the cap fits: a cap of three takes 3 rows, and one byte
    // less takes 2.
    const qsizetype two = SyncPush::body(device, rows.first(2)).size();
    const qsizetype three = SyncPush::body(device, rows.first(3)).size();
    const struct
    {
        qsizetype maxBytes;
        qsizetype taken;
    } cases[] = {{three, 3}, {three - 1, 2}, {two, 2}, {two - 1, 1}, {1, 1}, {1 << 20, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxBytes);
        EXPECT_EQ(SyncPush::rowsWithin(device, rows, c.maxBytes), c.taken);
    }
    // The first row is taken whatever its size, as the cap of 1 shows, but an empty list still
    // gives 0.
    EXPECT_EQ(SyncPush::rowsWithin(device, {}, 100), 0);
}

TEST(SyncPush, OnlyAClientErrorTheServerExplainsOtherThanTokenTimeOutAndRateIsARefusalOfTheWhole)
{
    const QUrl url(QStringLiteral("http://127.0.0.1/api/v1/sync/push"));
    const QJsonValue reason(QJsonObject{{"message", "items.0 is invalid"}});
    const QJsonValue masterReason(QJsonObject{{"error", "item 0: payload cannot be read"}});
    // A page like this can come from something between the terminal and the server, so a 4xx
    // status carrying it says nothing about the rows.
    const QJsonValue page(QStringLiteral("<html>Sign in to the guest Wi-Fi</html>"));
    // A refusal needs the badResponse kind, a 4xx status other than 401, 408 and 429, and a reason
    // under "message" or "error" that is not blank. Status 413 needs no reason, as it counts even
    // with a page or an empty body. The last case has 413 under connectionError and is no refusal,
    // so the status alone does not decide.
    const struct
    {
        ApiErrorKind kind;
        std::optional<int> status;
        QJsonValue body;
        bool refusal;
    } cases[] = {
            {ApiErrorKind::badResponse, 400, reason, true},
            {ApiErrorKind::badResponse, 400, masterReason, true},
            {ApiErrorKind::badResponse, 403, reason, true},
            {ApiErrorKind::badResponse, 404, reason, true},
            {ApiErrorKind::badResponse, 422, reason, true},
            {ApiErrorKind::badResponse, 499, reason, true},
            {ApiErrorKind::badResponse, 413, reason, true},
            {ApiErrorKind::badResponse, 413, page, true},
            {ApiErrorKind::badResponse, 413, QJsonValue(), true},
            {ApiErrorKind::badResponse, 400, page, false},
            {ApiErrorKind::badResponse, 403, QJsonValue(), false},
            {ApiErrorKind::badResponse, 400, QJsonObject{{"message", "  "}}, false},
            {ApiErrorKind::badResponse, 400, QJsonObject{{"statusCode", 400}}, false},
            {ApiErrorKind::badResponse, 401, reason, false},
            {ApiErrorKind::badResponse, 408, reason, false},
            {ApiErrorKind::badResponse, 429, reason, false},
            {ApiErrorKind::badResponse, 500, reason, false},
            {ApiErrorKind::badResponse, 503, reason, false},
            {ApiErrorKind::badResponse, 302, reason, false},
            {ApiErrorKind::receiveTimeout, std::nullopt, QJsonValue(), false},
            {ApiErrorKind::connectionError, 413, QJsonValue(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.value_or(0));
        SCOPED_TRACE(int(c.kind));
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.body}).toJson().toStdString());
        const ApiException error(c.kind, QStringLiteral("failed"), "POST", url, c.status, c.body);
        EXPECT_EQ(SyncPush::isWholeRefusal(error), c.refusal);
    }
}

} // namespace
