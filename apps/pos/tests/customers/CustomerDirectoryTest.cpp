/*
 * Checks how customers reach the local database, either fetched from the server or created on the
 * terminal. The refresh tests script answers on a fake back end, run refreshCustomers, then read
 * the rows back and inspect the request that was sent. The creation tests run createLocalCustomer
 * and compare the customer row with its sync queue entry, which must be written together or not at
 * all. Database, back end and diagnostics come from the shared fixture, so looped cases clear what
 * the previous one left. The refresh tests sign in before their first call.
 */
#include "fixtures/SyncFixture.h"

#include "core/customers/CustomerDirectory.h"
#include "core/customers/CustomerRecords.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kTenant = QStringLiteral("t1");
const QString kCustomersPath = QStringLiteral("/api/v1/customers");

class CustomerDirectoryTest : public SyncFixture
{
protected:
    // Looks a row up by id alone, whatever its tenant. An absent row comes back as an empty
    // optional, which the tests use to show that a record was not written.
    std::optional<CustomerEntity> stored(const QString &id)
    {
        return waitOrThrow(db->customers().getSingleOrNull(db->customers().col("id").eq(id)));
    }
    Result<int> refresh(const QString &text = {})
    {
        return waitOrThrow(refreshCustomers(*api, *db, *diagnostics, kTenant, text));
    }
    // Counts every diagnostics entry in the "sync" category, whatever its text, so it equals the
    // number of skipped records only while nothing else logs there.
    int skippedWarnings() const
    {
        int count = 0;
        for (const DiagEntry &entry : diagnostics->entries())
            count += entry.category == QStringLiteral("sync") ? 1 : 0;
        return count;
    }
};

TEST_F(CustomerDirectoryTest, RefreshWritesEveryReadableRecordAndSkipsTheRestWithAWarning)
{
    signIn();
    // A row the server knows, with a birth date only this terminal holds.
    waitOrThrow(db->customers().insert(
            CustomersCompanion::insert("c-old", kTenant, "Old name",
                                       {.phone = QStringLiteral("111"),
                                        .email = QStringLiteral("old@x.az"),
                                        .birthDate = QDateTime(QDate(1990, 5, 6), QTime(0, 0)),
                                        .notes = QStringLiteral("n"),
                                        .isSynced = false})));
    // Seven records: c1, c-old and c4 are readable and the other four are not. The broken ones
    // stand between good ones, so stopping at the first bad record would lose c-old and c4.
    const QJsonArray records{
            QJsonObject{{"id", "c1"},
                        {"fullName", "Text numbers"},
                        {"visitsCount", "7"},
                        {"loyaltyPoints", "abc"},
                        {"totalSpent", "12.5"},
                        {"lastVisitAt", "2025-03-07T14:05:09Z"}},
            QJsonObject{{"id", "c2"}, {"phone", "+994"}},      // no fullName
            QJsonObject{{"id", 5}, {"fullName", "Number id"}}, // id no text
            QJsonObject{{"id", "c3"}, {"fullName", "Bad phone"}, {"phone", 12}},
            QJsonValue("not a record"),
            QJsonObject{{"id", "c-old"},
                        {"fullName", "New name"},
                        {"visitsCount", 3.9},
                        {"loyaltyPoints", 150},
                        {"lastVisitAt", "yesterday"}},
            QJsonObject{{"id", "c4"},
                        {"fullName", "After the broken ones"},
                        {"email", QJsonValue(QJsonValue::Null)}},
    };
    backend.onJson("GET", kCustomersPath, 200,
                   QJsonObject{{"data", QJsonObject{{"items", records}}}});

    const Result<int> result = refresh();
    ASSERT_TRUE(result.ok()) << result.failure().message.toStdString();
    EXPECT_EQ(result.value(), 3);
    // Three written and four skipped account for all seven records.
    EXPECT_EQ(skippedWarnings(), 4);

    const auto c1 = stored("c1");
    ASSERT_TRUE(c1);
    // Numbers sent as text are still read: "7" gives 7 and "12.5" gives 12.5. Text that is no
    // number, here "abc", gives 0 and does not cost the record, unlike a phone of the wrong type.
    EXPECT_EQ(c1->visitsCount(), 7);
    EXPECT_EQ(c1->loyaltyPoints(), 0.0);
    EXPECT_EQ(c1->totalSpent(), 12.5);
    EXPECT_EQ(c1->tenantId(), kTenant);
    EXPECT_TRUE(c1->isSynced());
    ASSERT_TRUE(c1->lastVisitAt());
    // Compared as seconds since the epoch, so the time zone in which the stored value comes back
    // does not matter.
    EXPECT_EQ(c1->lastVisitAt()->toSecsSinceEpoch(),
              QDateTime::fromString("2025-03-07T14:05:09Z", Qt::ISODate).toSecsSinceEpoch());
    EXPECT_FALSE(stored("c2"));
    EXPECT_FALSE(stored("c3"));
    EXPECT_TRUE(stored("c4"));

    // The server's copy wins, a missing key clears its column, the birth date stays.
    const auto old = stored("c-old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->fullName(), "New name");
    // Phone, email and notes were filled in the row inserted above and are absent from the
    // server's record.
    EXPECT_FALSE(old->phone());
    EXPECT_FALSE(old->email());
    EXPECT_FALSE(old->notes());
    // "yesterday" is no readable date, so the column is left empty and the record is still
    // accepted.
    EXPECT_FALSE(old->lastVisitAt());
    // The fraction is cut off, not rounded: 3.9 becomes 3.
    EXPECT_EQ(old->visitsCount(), 3);
    EXPECT_EQ(old->loyaltyPoints(), 150.0);
    EXPECT_TRUE(old->isSynced());
    ASSERT_TRUE(old->birthDate());
    EXPECT_EQ(old->birthDate()->date(), QDate(1990, 5, 6));

    const RecordedRequest sent = backend.requestsTo(kCustomersPath).first();
    EXPECT_FALSE(sent.query.hasQueryItem("search")) << "an empty text sends no search";
    EXPECT_EQ(sent.query.queryItemValue("limit"), "50");
}

TEST_F(CustomerDirectoryTest, RefreshFailuresWriteNothingAndSayWhy)
{
    signIn();
    const QJsonArray one{QJsonObject{{"id", "c1"}, {"fullName", "A"}}};
    // One answer from the server and whether the refresh must accept it. The same flag decides
    // whether c1 may be in the table afterwards.
    struct Case
    {
        const char *name;
        FakeResponse answer;
        bool ok;
    };
    // The list is accepted in four places: under data.items, directly under data, under items, or
    // as the whole body. A 200 answer without a list is a failure just like a 500 or a 403.
    const Case cases[] = {
            {"data items",
             FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"items", one}}}}), true},
            {"data list", FakeResponse::json(200, QJsonObject{{"data", one}}), true},
            {"items only", FakeResponse::json(200, QJsonObject{{"items", one}}), true},
            {"a list", FakeResponse::json(200, one), true},
            {"no list anywhere", FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}}),
             false},
            {"a text", FakeResponse::json(200, QJsonValue("customers")), false},
            {"server error", FakeResponse::json(500, QJsonObject{{"message", "down"}}), false},
            {"refused", FakeResponse::json(403, QJsonObject{{"message", "no"}}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the c1 an earlier case may have written. Without this a failing case would still
        // find it and the last check would say nothing about the current answer.
        waitOrThrow(db->customers().deleteWhere(Expr()));
        backend.on("GET", kCustomersPath, c.answer);
        const Result<int> result = refresh("a");
        EXPECT_EQ(result.ok(), c.ok);
        if (!result.ok())
            EXPECT_FALSE(result.failure().message.isEmpty());
        EXPECT_EQ(stored("c1").has_value(), c.ok);
    }
    // Drops the requests made in the loop, so that first() below is the search sent next.
    backend.clearRequests();
    backend.onJson("GET", kCustomersPath, 200, QJsonArray{});
    ASSERT_TRUE(refresh("  +994 50  ").ok());
    const RecordedRequest sent = backend.requestsTo(kCustomersPath).first();
    // The spaces around the text are trimmed and the one inside becomes %20. The plus has to
    // travel as %2B, because a bare "+" in a query is commonly read as a space.
    EXPECT_EQ(sent.query.queryItemValue("search", QUrl::FullyEncoded), "%2B994%2050");
    // A "%" typed is a "%", never the start of an encoding.
    ASSERT_TRUE(refresh("50%2B").ok());
    // The typed percent sign becomes %25, so "50%2B" is sent as "50%252B" and decodes back to what
    // was typed. last() is needed because two requests are recorded by now.
    EXPECT_EQ(backend.requestsTo(kCustomersPath)
                      .last()
                      .query.queryItemValue("search", QUrl::FullyEncoded),
              "50%252B");
}

TEST_F(CustomerDirectoryTest, ANewCustomerIsItsRowAndItsQueueEntryTogether)
{
    // The phone is the value expected in the row's column, while the payload is the exact text
    // expected in the queue entry.
    struct Case
    {
        const char *name;
        NewCustomer fields;
        std::optional<QString> phone;
        QByteArray payload;
    };
    // Blank fields differ between the two places: an empty phone is null in the row but "" in the
    // payload. Values are trimmed in both, so " +994 50 " becomes "+994 50". The quotes case shows
    // that the payload is properly escaped JSON.
    const Case cases[] = {
            {"only a name",
             {" Aysel ", "  ", "", ""},
             std::nullopt,
             R"({"fullName":"Aysel","phone":"","email":"","notes":""})"},
            {"every field",
             {"Orxan", " +994 50 ", "o@x.az", " VIP "},
             QStringLiteral("+994 50"),
             R"({"fullName":"Orxan","phone":"+994 50","email":"o@x.az","notes":"VIP"})"},
            {"quotes",
             {"O'Brien \"Jr\"", "", "", ""},
             std::nullopt,
             R"({"fullName":"O'Brien \"Jr\"","phone":"","email":"","notes":""})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case afresh, so exactly one queue entry is expected every time.
        resetWorld();
        const Result<CustomerEntity> made =
                waitOrThrow(createLocalCustomer(*db, *service, kTenant, c.fields));
        ASSERT_TRUE(made.ok());
        const CustomerEntity row = made.value();
        EXPECT_EQ(row.tenantId(), kTenant);
        EXPECT_FALSE(row.isSynced());
        EXPECT_EQ(row.phone(), c.phone);
        EXPECT_EQ(stored(row.id())->fullName(), row.fullName());
        const QList<SyncQueueEntity> queued = rows();
        ASSERT_EQ(queued.size(), 1);
        // The entry carries the row's own id, which ties the queued creation to the customer it
        // belongs to.
        EXPECT_EQ(queued.first().clientId(), row.id());
        EXPECT_EQ(queued.first().entityType(), "customer");
        EXPECT_EQ(queued.first().operation(), "create");
        // Compared byte for byte, so the order of the keys and the compact spacing count as well
        // as the values.
        EXPECT_EQ(queued.first().payload().toUtf8(), c.payload);
    }

    resetWorld();
    // A name of spaces counts as no name, and a usable phone does not make up for it. The refusal
    // must leave both the queue and the customers table empty.
    const Result<CustomerEntity> blank =
            waitOrThrow(createLocalCustomer(*db, *service, kTenant, {"   ", "12345", "", ""}));
    EXPECT_FALSE(blank.ok());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(waitOrThrow(db->customers().select()).isEmpty());
}

TEST_F(CustomerDirectoryTest, ANewCustomerWhoseEntryCannotBeQueuedIsNotStoredEither)
{
    // The queue table is gone: the entry's insert fails, so the row rolls back.
    waitOrThrow(db->customStatement("DROP TABLE sync_queue"));
    const Result<CustomerEntity> made =
            waitOrThrow(createLocalCustomer(*db, *service, kTenant, {"Aysel", "", "", ""}));
    // The database error has to arrive as a failed Result with a message, not as an exception
    // thrown out of the call.
    ASSERT_FALSE(made.ok());
    EXPECT_FALSE(made.failure().message.isEmpty());
    EXPECT_TRUE(waitOrThrow(db->customers().select()).isEmpty());
}

} // namespace
