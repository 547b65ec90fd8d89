/*
 * Checks the requests and replies behind couriers and delivery customers against a fake backend.
 * The body tests compare JSON text directly; the others set a canned answer for a path, run one
 * call to its end and look at the Result or at the requests recorded. Since the backend keeps its
 * requests between calls, a test that counts them clears them first. Together the tables fix which
 * odd replies still read as data and which make the whole call fail.
 */
#include "fixtures/PathIdCases.h"
#include "fixtures/SyncFixture.h"

#include "core/customers/DeliveryRecords.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kCouriers = QStringLiteral("/api/v1/couriers");
const QString kDeliveryCustomers = QStringLiteral("/api/v1/customers");

class DeliveryRecordsTest : public SyncFixture
{
protected:
    // The base fixture has to be set up before signIn can use what it prepares.
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
    }
};

// The bodies are compared byte for byte, so the order of members and the absence of spaces matter
// as much as the values.
TEST(DeliveryBodies, MembersInOrderAndBlankOnesLeftOut)
{
    struct CourierCase
    {
        NewCourier courier;
        QByteArray body;
    };
    // Texts are trimmed before the blank check. A blank vehicle type is sent as "motorcycle",
    // whereas a blank plate is left out altogether.
    const CourierCase couriers[] = {
            {{" Rəşad ", " 12345 ", "", ""},
             R"({"fullName":"Rəşad","phone":"12345","vehicleType":"motorcycle"})"},
            {{"A", "12345", "car", "   "},
             R"({"fullName":"A","phone":"12345","vehicleType":"car"})"},
            {{"A", "12345", "foot", " 90-AB-123 "},
             R"({"fullName":"A","phone":"12345","vehicleType":"foot","vehiclePlate":"90-AB-123"})"},
    };
    for (const CourierCase &c : couriers)
        EXPECT_EQ(courierBody(c.courier), c.body);

    struct CustomerCase
    {
        const char *name;
        NewDeliveryCustomer customer;
        QByteArray body;
    };
    // One typed address is written twice: as the plain "address" and as the default entry of
    // "addresses". The landmark lives inside that entry, so it is dropped when there is no address
    // to attach it to.
    const CustomerCase customers[] = {
            {"everything",
             {"Aysel", "Nar MMC", "12345", "Nizami 12", "Metro"},
             R"({"fullName":"Aysel","companyName":"Nar MMC","phone":"12345","address":"Nizami 12",)"
             R"("addresses":[{"label":"Ev","address":"Nizami 12","landmark":"Metro","isDefault":true}]})"},
            {"address without landmark",
             {"Aysel", " ", "12345", "Nizami 12", "  "},
             R"({"fullName":"Aysel","phone":"12345","address":"Nizami 12",)"
             R"("addresses":[{"label":"Ev","address":"Nizami 12","isDefault":true}]})"},
            {"landmark without address",
             {"Aysel", "", "12345", "  ", "Metro"},
             R"({"fullName":"Aysel","phone":"12345"})"},
    };
    for (const CustomerCase &c : customers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deliveryCustomerBody(c.customer), c.body);
    }
}

TEST_F(DeliveryRecordsTest, CourierListsOfEveryShape)
{
    const QJsonObject rider{{"id", "k1"}, {"fullName", "Rəşad"}, {"vehicleType", "car"}};
    struct Case
    {
        const char *name;
        QJsonValue reply;
        // The ids expected from a successful reading; an empty list is a success too.
        std::optional<QStringList> ids; // none: the reading fails
    };
    // A list entry that is not an object is skipped, but an object without an id fails the whole
    // reading. An object with neither "data" nor "items", or a plain text, reads as no couriers,
    // while a "data" that is not a list is an error.
    const Case cases[] = {
            {"a list", QJsonArray{rider, "skipped"}, QStringList{"k1"}},
            {"data", QJsonObject{{"data", QJsonArray{rider}}}, QStringList{"k1"}},
            {"items only", QJsonObject{{"items", QJsonArray{rider}}}, QStringList{"k1"}},
            {"neither", QJsonObject{{"total", 0}}, QStringList{}},
            {"a text", QJsonValue("couriers"), QStringList{}},
            {"data no list", QJsonObject{{"data", QJsonObject{}}}, std::nullopt},
            {"entry without id", QJsonArray{rider, QJsonObject{{"fullName", "X"}}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onJson("GET", kCouriers, 200, c.reply);
        const Result<QList<Courier>> read = waitOrThrow(fetchCouriers(*api));
        // Must hold before value() or failure() is used below, since each belongs to one outcome.
        ASSERT_EQ(read.ok(), c.ids.has_value());
        if (!read.ok()) {
            EXPECT_FALSE(read.failure().message.isEmpty());
            continue;
        }
        QStringList ids;
        for (const Courier &courier : read.value())
            ids << courier.id;
        EXPECT_EQ(ids, *c.ids);
    }
    // Apart from the id, a courier may lack everything: the name falls back to a dash for display
    // and the phone stays absent.
    const Courier nameless = Courier::fromJson(QJsonObject{{"id", "k2"}});
    EXPECT_EQ(nameless.fullName, "—");
    EXPECT_FALSE(nameless.phone);
}

TEST_F(DeliveryRecordsTest, CustomerSearchShapesAndTheSearchParameter)
{
    // The number 3 among the addresses is there to be skipped; the size check after the loop
    // expects one address.
    const QJsonObject aysel{{"id", "c1"},
                            {"fullName", "Aysel"},
                            {"companyName", "Nar"},
                            {"addresses", QJsonArray{QJsonObject{{"label", "Ev"}}, 3}}};
    struct Case
    {
        const char *name;
        QJsonValue reply;
        std::optional<int> count;
    };
    // The shapes differ from those of the couriers: here a list directly under "data" fails, and
    // the customers must be in "items", in "data.items" or in a bare list.
    const Case cases[] = {
            {"items", QJsonObject{{"items", QJsonArray{aysel}}}, 1},
            {"data items", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{aysel}}}}}, 1},
            {"a list", QJsonArray{aysel, aysel}, 2},
            {"data a list", QJsonObject{{"data", QJsonArray{aysel}}}, std::nullopt},
            {"items no list", QJsonObject{{"items", "x"}}, std::nullopt},
            {"nothing", QJsonObject{}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onJson("GET", kDeliveryCustomers, 200, c.reply);
        const auto read = waitOrThrow(searchDeliveryCustomers(*api, "a"));
        ASSERT_EQ(read.ok(), c.count.has_value());
        if (read.ok())
            EXPECT_EQ(read.value().size(), *c.count);
    }
    backend.onJson("GET", kDeliveryCustomers, 200, QJsonArray{aysel});
    const auto read = waitOrThrow(searchDeliveryCustomers(*api, "a"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().first().addresses.size(), 1) << "only object entries";

    // Drops the requests of the searches above, so that sent holds exactly the two that follow, in
    // call order.
    backend.clearRequests();
    (void)waitOrThrow(searchDeliveryCustomers(*api, "   "));
    (void)waitOrThrow(searchDeliveryCustomers(*api, " +994 "));
    const QList<RecordedRequest> sent = backend.requestsTo(kDeliveryCustomers);
    ASSERT_EQ(sent.size(), 2);
    // A text of blanks leaves the parameter out instead of sending an empty one; the limit is sent
    // all the same.
    EXPECT_FALSE(sent[0].query.hasQueryItem("search"));
    EXPECT_EQ(sent[0].query.queryItemValue("limit"), "30");
    // The plus of a phone number has to travel as %2B, because servers commonly read a bare + in a
    // query as a space. The spaces around "+994" are gone as well.
    EXPECT_EQ(sent[1].query.queryItemValue("search", QUrl::FullyEncoded), "%2B994");
}

TEST_F(DeliveryRecordsTest, FailuresShowTheServersMessageElseTheClientsOwn)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        QString message; // empty: any non-empty text
    };
    // A text message is shown as it stands and a list is shown as compact JSON. The last two
    // replies carry status 201 and still count as failures, because no courier with an id can be
    // read from them.
    const Case cases[] = {
            {"text message",
             FakeResponse::json(400, QJsonObject{{"message", "\"phone\" is short"}}),
             "\"phone\" is short"},
            {"list message",
             FakeResponse::json(400, QJsonObject{{"message", QJsonArray{"a", "b"}}}),
             R"(["a","b"])"},
            {"no message", FakeResponse::json(500, QJsonObject{}), {}},
            {"created no object", FakeResponse::json(201, QJsonValue("ok")), {}},
            {"created without id",
             FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"fullName", "A"}}}}),
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("POST", kCouriers, c.answer);
        const Result<Courier> made = waitOrThrow(createCourier(*api, {"A", "12345", "car", ""}));
        ASSERT_FALSE(made.ok());
        // Without a server message the wording is left open; it just must not be empty.
        if (c.message.isEmpty())
            EXPECT_FALSE(made.failure().message.isEmpty());
        else
            EXPECT_EQ(made.failure().message, c.message);
    }
    // Here the record is the reply itself, not wrapped in "data" as in the last failing case
    // above.
    backend.onJson("POST", kDeliveryCustomers, 201,
                   QJsonObject{{"id", "c9"}, {"fullName", "Direct"}});
    const auto made = waitOrThrow(createDeliveryCustomer(*api, {"Direct", "", "12345", "", ""}));
    ASSERT_TRUE(made.ok()) << "a reply without data is the record itself";
    EXPECT_EQ(made.value().id, "c9");
}

TEST_F(DeliveryRecordsTest, CustomerDetailsByAnIdThatStaysOnePathSegment)
{
    QList<PathIdCase> cases = pathIdCases();
    // Holds the characters that would split or end a path if sent raw: / becomes %2F, ? becomes
    // %3F, # becomes %23 and % becomes %25.
    cases.append({QStringLiteral("c/1?x#%"), QStringLiteral("c%2F1%3Fx%23%25")});
    for (const PathIdCase &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        backend.clearRequests();
        (void)waitOrThrow(fetchCustomerDetails(*api, c.id));
        // A case without a segment expects an empty text, meaning that no request goes out for
        // that id.
        const std::string expected =
                c.segment ? (QStringLiteral("/api/v1/customers/") + *c.segment).toStdString() : "";
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}), expected);
    }

    struct Reply
    {
        const char *name;
        QJsonValue body;
        bool read;
        // The number of addresses read; nullopt means the reply had no list, which is kept apart
        // from an empty list.
        std::optional<int> addresses;
    };
    // The id is not needed here, and of the two entries in "full" the number is skipped, leaving
    // one address. A phone of the wrong type makes the whole reading fail instead of being
    // dropped.
    const Reply replies[] = {
            {"full",
             QJsonObject{{"data",
                          QJsonObject{{"phone", "555"},
                                      {"address", "Nizami"},
                                      {"addresses", QJsonArray{QJsonObject{}, 1}}}}},
             true, 1},
            {"no list", QJsonObject{{"data", QJsonObject{{"phone", "555"}}}}, true, std::nullopt},
            {"phone a number", QJsonObject{{"data", QJsonObject{{"phone", 555}}}}, false,
             std::nullopt},
            {"a text", QJsonValue("x"), false, std::nullopt},
    };
    for (const Reply &r : replies) {
        SCOPED_TRACE(r.name);
        backend.onJson("GET", "/api/v1/customers/c1", 200, r.body);
        const auto details = waitOrThrow(fetchCustomerDetails(*api, "c1"));
        ASSERT_EQ(details.has_value(), r.read);
        if (details) {
            EXPECT_EQ(details->addresses.has_value(), r.addresses.has_value());
            if (r.addresses)
                EXPECT_EQ(details->addresses->size(), *r.addresses);
        }
    }
}

} // namespace
