// The answers' server calls, the rows' age and lines texts.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "fixtures/PathIdCases.h"
#include "fixtures/RecordingTones.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "platform/i18n/Translations.h"
#include "core/realtime/NotificationAnswers.h"
#include "core/realtime/NotificationNotifier.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using Answer = NotificationAnswer;

// Without the last argument platformOrderId is absent, which is not the same as present but empty;
// the cases below cover both.
QrOrderNotification record(const char *kind, const char *source, const char *id,
                           std::optional<QString> platformOrderId = std::nullopt)
{
    QrOrderNotification n;
    n.kind = QString::fromUtf8(kind);
    n.source = QString::fromUtf8(source);
    n.id = QString::fromUtf8(id);
    n.platformOrderId = std::move(platformOrderId);
    n.receivedAt = QDateTime(QDate(2026, 3, 7), QTime(14, 0));
    return n;
}

// Without values the waiter and table fields stay unset, and the expected body then carries them
// as null instead of leaving the keys out.
QrOrderNotification managerCall(bool withValues)
{
    QrOrderNotification n = record("manager_call", "WAITER", "call-9");
    if (withValues) {
        n.waiterId = QStringLiteral("usr_w");
        n.tableId = QStringLiteral("t-5");
        n.tableNumber = QStringLiteral("5");
    }
    return n;
}

// Bodies are compared as parsed objects, so key order and spacing don't matter. Empty or invalid
// text gives an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// One table serves two tests: the first checks the built request alone, the second what arrives at
// the back end.
struct RequestCase
{
    const char *name;
    QrOrderNotification notification;
    Answer answer;
    const char *method; // none: the answer is not offered or cannot be sent
    // In its percent-encoded form and without the "/api/v1" prefix, which the sending test adds.
    const char *path;
    const char *body;
};

// The kind decides first: manager calls and bill requests have their own paths and offer no ready
// here. An order takes the delivery path only if its source is a delivery platform and it has a
// non-empty platform id; "KIOSK" with the id "K1" does not. Other orders use the order path, where
// accepting is a PATCH of the status, rejecting is a POST to void, and ready does not exist.
QList<RequestCase> requestCases()
{
    // The id goes through fromUtf8, so wolt("") has a platform id that is present but empty. It
    // must end on the order path just like an order without one.
    const auto wolt = [](const char *platformId) {
        return record("order", "WOLT", "ord-1", QString::fromUtf8(platformId));
    };
    // An id has to stay a single path segment. "W/7?x" becomes "W%2F7%3Fx" and "../x" becomes
    // "..%2Fx", but ".." alone has nothing to encode and would still mean the parent path, so no
    // request is built for it or for an empty id.
    return {
            {"manager call accepted", managerCall(true), Answer::accept, "POST",
             "/orders/manager-response",
             R"({"callId":"call-9","waiterId":"usr_w","tableId":"t-5","tableNumber":"5","accepted":true})"},
            {"manager call rejected, nothing known", managerCall(false), Answer::reject, "POST",
             "/orders/manager-response",
             R"({"callId":"call-9","waiterId":null,"tableId":null,"tableNumber":null,"accepted":false})"},
            {"manager call has no ready", managerCall(true), Answer::ready, nullptr, "", ""},
            {"bill confirmed", record("bill_request", "WAITER", "ord-1"), Answer::accept, "POST",
             "/orders/ord-1/bill-response", R"({"accepted":true})"},
            {"bill rejected", record("bill_request", "WAITER", "ord-1"), Answer::reject, "POST",
             "/orders/ord-1/bill-response", R"({"accepted":false})"},
            {"QR order accepted", record("order", "QR_MENU", "ord-1"), Answer::accept, "PATCH",
             "/orders/ord-1/status", R"({"status":"PREPARING"})"},
            {"QR order rejected", record("order", "QR_MENU", "ord-1"), Answer::reject, "POST",
             "/orders/ord-1/void", R"({"reason":"QR sifariş kassir tərəfindən rədd edildi"})"},
            {"QR order has no ready", record("order", "QR_MENU", "ord-1"), Answer::ready, nullptr,
             "", ""},
            {"platform order accepted", wolt("W-77"), Answer::accept, "POST",
             "/integrations/delivery/WOLT/orders/W-77/accept", "{}"},
            {"platform order rejected", record("order", "YANDEX_FOOD", "ord-1", "Y1"),
             Answer::reject, "POST", "/integrations/delivery/YANDEX_FOOD/orders/Y1/reject",
             R"({"reason":"Kassir tərəfindən rədd edildi"})"},
            {"platform order ready", record("order", "BOLT_FOOD", "ord-1", "B1"), Answer::ready,
             "POST", "/integrations/delivery/BOLT_FOOD/orders/B1/ready", "{}"},
            {"platform id with a slash", wolt("W/7?x"), Answer::accept, "POST",
             "/integrations/delivery/WOLT/orders/W%2F7%3Fx/accept", "{}"},
            {"platform order without its id: order path", record("order", "WOLT", "ord-1"),
             Answer::accept, "PATCH", "/orders/ord-1/status", R"({"status":"PREPARING"})"},
            {"platform order with an empty id: order path", wolt(""), Answer::reject, "POST",
             "/orders/ord-1/void", R"({"reason":"QR sifariş kassir tərəfindən rədd edildi"})"},
            {"platform order without its id has no ready", record("order", "WOLT", "ord-1"),
             Answer::ready, nullptr, "", ""},
            {"another source never takes the platform path",
             record("order", "KIOSK", "ord-1", QStringLiteral("K1")), Answer::accept, "PATCH",
             "/orders/ord-1/status", R"({"status":"PREPARING"})"},
            {"order id with a slash", record("order", "API", "a/b"), Answer::reject, "POST",
             "/orders/a%2Fb/void", R"({"reason":"QR sifariş kassir tərəfindən rədd edildi"})"},
            {"bill id with a slash", record("bill_request", "WAITER", "../x"), Answer::accept,
             "POST", "/orders/..%2Fx/bill-response", R"({"accepted":true})"},
            {"an id naming another resource", record("order", "QR_MENU", ".."), Answer::accept,
             nullptr, "", ""},
            {"an empty id", record("bill_request", "WAITER", ""), Answer::accept, nullptr, "", ""},
    };
}

TEST(NotificationAnswerRequests, MethodPathAndBodyByKindSourceAndAnswer)
{
    for (const RequestCase &c : requestCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<NotificationAnswerRequest> request =
                NotificationAnswers::requestFor(c.notification, c.answer);
        if (!c.method) {
            EXPECT_FALSE(request);
            continue;
        }
        // Stops the test here, since the lines below dereference the request.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, QByteArray(c.method));
        EXPECT_EQ(request->path, QString::fromUtf8(c.path));
        EXPECT_EQ(request->body, json(c.body));
    }
}

// The answers against a back end that records them.
class NotificationAnswerSend : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so the list lives entirely within its
        // temporary home.
        TempHomeTest::SetUp();
        freshList();
    }
    // A list that has dismissed nothing yet.
    void freshList()
    {
        // The assignment below destroys the previous list, so detached tasks have to finish first.
        // The cases reuse ids such as "ord-1", which is why each of them needs a list without a
        // memory of dismissed entries.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 5000));
        NotificationNotifier::Deps deps;
        // Waiter orders are not printed here.
        deps.situation = [] { return WaiterPrintSituation{.role = LanRole::slave}; };
        deps.tones = &tones;
        list = std::make_unique<NotificationNotifier>(std::move(deps));
    }
    void TearDown() override
    {
        // The list may only go once no detached task is running any more.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 5000));
        list.reset();
        TempHomeTest::TearDown();
    }

    // Gives each entry as "kind:id", for example "order:ord-1", because two entries may share an
    // id and differ only in kind.
    QStringList listed() const
    {
        QStringList out;
        for (const QrOrderNotification &n : list->state().items)
            out << n.kind + QLatin1Char(':') + n.id;
        return out;
    }

    // The order of these members matters: the list holds a pointer to the tones, and the client
    // takes its address from the back end, so both must be built earlier and destroyed later than
    // their users.
    RecordingTones tones;
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    std::unique_ptr<NotificationNotifier> list;
};

TEST_F(NotificationAnswerSend, EachAnswerReachesTheServerAsBuiltAndTakesOnlyItsEntryOffTheList)
{
    for (const RequestCase &c : requestCases()) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of one below covers this case's request alone.
        backend.clearRequests();
        // Routes match the decoded path; the encoded one is checked below.
        backend.onJson("*",
                       QStringLiteral("/api/v1") + QUrl::fromPercentEncoding(QByteArray(c.path)),
                       200, QJsonObject{{"data", "ignored"}});
        // The bill request shares its order's id: answering one leaves the other.
        QrOrderNotification order = c.notification;
        // Builds a neighbour with the same id and a different kind: a bill request beside an
        // order, and an order beside a bill request or manager call. An answer that removed
        // entries by id alone would take both.
        order.kind = c.notification.kind == QLatin1String("order") ? QStringLiteral("bill_request")
                                                                   : QStringLiteral("order");
        list->onOrder(order);
        list->onOrder(c.notification);

        const Result<> sent =
                waitOrThrow(NotificationAnswers::send(api, *list, c.notification, c.answer));

        if (!c.method) {
            // An answer that can't be sent is a failure without any request, and both entries stay
            // on the list.
            EXPECT_FALSE(sent);
            EXPECT_TRUE(backend.requests().isEmpty());
            EXPECT_EQ(listed().size(), 2);
        } else {
            EXPECT_TRUE(sent);
            ASSERT_EQ(backend.requests().size(), 1);
            const RecordedRequest &request = backend.requests().constFirst();
            EXPECT_EQ(request.method, QByteArray(c.method));
            // The route matches the decoded path, so "a/b" sent unencoded would match it too. Only
            // this comparison proves that the id arrived as "a%2Fb".
            EXPECT_EQ(request.encodedPath, QStringLiteral("/api/v1") + QString::fromUtf8(c.path));
            EXPECT_EQ(request.json(), json(c.body));
            // Only the neighbour is left; the answered entry is gone.
            EXPECT_EQ(listed(), QStringList{order.kind + QLatin1Char(':') + order.id});
        }
        freshList();
    }
}

// Runs every id of the shared path cases through four answers, since each builds its path
// separately in its expected prefix and suffix.
TEST_F(NotificationAnswerSend, IdsAreOneSegmentOfTheAnswersPathOrNothingIsSent)
{
    const struct
    {
        const char *name;
        std::function<QrOrderNotification(const QString &)> notification;
        Answer answer;
        QString prefix, suffix;
    } places[] = {
            {"order accepted",
             [](const QString &id) {
                 // record() takes a C string, so the case's QString is put in afterwards and
                 // reaches the request unconverted. In the platform case the tested id is the
                 // platform's, while the order's own id stays "ord-1".
                 QrOrderNotification n = record("order", "QR_MENU", "");
                 n.id = id;
                 return n;
             },
             Answer::accept, "/api/v1/orders/", "/status"},
            {"order rejected",
             [](const QString &id) {
                 QrOrderNotification n = record("order", "QR_MENU", "");
                 n.id = id;
                 return n;
             },
             Answer::reject, "/api/v1/orders/", "/void"},
            {"bill answered",
             [](const QString &id) {
                 QrOrderNotification n = record("bill_request", "WAITER", "");
                 n.id = id;
                 return n;
             },
             Answer::accept, "/api/v1/orders/", "/bill-response"},
            {"platform order ready",
             [](const QString &id) { return record("order", "WOLT", "ord-1", id); }, Answer::ready,
             "/api/v1/integrations/delivery/WOLT/orders/", "/ready"},
    };
    for (const auto &place : places) {
        for (const PathIdCase &c : pathIdCases()) {
            SCOPED_TRACE(place.name + (" / id \"" + c.id + "\"").toStdString());
            backend.clearRequests();
            const QrOrderNotification n = place.notification(c.id);
            // This test registers no route, so the outcome of the answer is discarded; what counts
            // is the path that was requested, if there was one.
            list->onOrder(n);
            (void)waitOrThrow(NotificationAnswers::send(api, *list, n, place.answer));
            EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                      pathFor(c, place.prefix, place.suffix));
            freshList();
        }
    }
}

TEST_F(NotificationAnswerSend, AFailedAnswerKeepsTheEntryAndGivesTheErrorText)
{
    const QrOrderNotification order = record("order", "QR_MENU", "ord-1");
    struct Case
    {
        const char *name;
        FakeResponse response;
        // A 500 counts as unreachable, the same as a dropped connection; only the 409 counts as a
        // refusal.
        FailureKind kind;
    };
    const QList<Case> cases = {
            {"server error", FakeResponse::json(500, QJsonObject{{"message", "Kitchen is closed"}}),
             FailureKind::unreachable},
            {"refused", FakeResponse::json(409, QJsonObject{{"message", "Already accepted"}}),
             FailureKind::refused},
            {"hang-up", FakeResponse{.hangUp = true}, FailureKind::unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same route is registered again for each case, and the newest response has to be the
        // one in force.
        backend.on("PATCH", QStringLiteral("/api/v1/orders/ord-1/status"), c.response);
        // The list is not renewed between cases. The entry survives each failure, and adding the
        // same order again must not list it twice, as the single "order:ord-1" below shows.
        list->onOrder(order);

        const Result<> sent =
                waitOrThrow(NotificationAnswers::send(api, *list, order, Answer::accept));

        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.failure().kind, c.kind);
        EXPECT_FALSE(sent.failure().message.isEmpty());
        EXPECT_EQ(listed(), QStringList{"order:ord-1"});
    }
    // The client's text: the server's own message where it gives one for a refusal.
    backend.on("PATCH", QStringLiteral("/api/v1/orders/ord-1/status"),
               FakeResponse::json(409, QJsonObject{{"message", "Already accepted"}}));
    // The loop only asks for some text, whatever the failure; here the refusal's exact text is
    // checked.
    const Result<> sent = waitOrThrow(NotificationAnswers::send(api, *list, order, Answer::accept));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.failure().message, QStringLiteral("Already accepted"));
}

TEST(NotificationRowTexts, AgeInWholeMinutesHoursAndDays)
{
    const Translations az(QStringLiteral("az"));
    const Translations en(QStringLiteral("en"));
    const QDateTime now(QDate(2026, 3, 7), QTime(14, 0));
    // Ages are rounded down to the largest whole unit: 3,599 s is still 59 minutes, 23 h 59 min is
    // 23 hours and 49 h is 2 days. Anything under a minute, negative ages included, gets the same
    // "just now" text.
    const std::pair<qint64, const char *> cases[] = {
            {0, "İndicə"},         {59, "İndicə"},
            {60, "1 dəq"},         {59 * 60 + 59, "59 dəq"},
            {60 * 60, "1 saat"},   {23 * 3600 + 59 * 60, "23 saat"},
            {24 * 3600, "1 gün"},  {49 * 3600, "2 gün"},
            {-5, "İndicə"},        // received ahead of this clock
            {-3 * 3600, "İndicə"}, // far ahead too
    };
    // The seconds are subtracted, so -5 puts the arrival five seconds after now.
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(NotificationAnswers::ageText(now.addSecs(-seconds), now, az),
                  QString::fromUtf8(text))
                << seconds;
    // 125 s are two whole minutes; the unit's wording follows the translations passed in.
    EXPECT_EQ(NotificationAnswers::ageText(now.addSecs(-125), now, en), QStringLiteral("2 min"));
}

TEST(NotificationRowTexts, LinesSummaryListsThreeAndCountsTheRest)
{
    // Whole quantities are shown without decimals and others with two, so 1.5 becomes "1.50".
    const QList<OrderNotificationItem> lines = {{QStringLiteral("Çay"), 2},
                                                {QStringLiteral("Plov"), 1},
                                                {QStringLiteral("Kabab"), 1.5},
                                                {QStringLiteral("Su"), 3},
                                                {QStringLiteral("Dolma"), 1}};
    // The number at the end counts the lines left out, not their quantities: with four lines, "Su"
    // with its quantity of 3 adds just "+1".
    const std::pair<int, const char *> cases[] = {
            {0, ""},
            {1, "Çay ×2"},
            {3, "Çay ×2, Plov ×1, Kabab ×1.50"},
            {4, "Çay ×2, Plov ×1, Kabab ×1.50 +1"},
            {5, "Çay ×2, Plov ×1, Kabab ×1.50 +2"},
    };
    // mid(0, count) takes the first lines only; a count of 0 gives an empty list, which must give
    // an empty text.
    for (const auto &[count, text] : cases)
        EXPECT_EQ(NotificationAnswers::linesSummary(lines.mid(0, count)), QString::fromUtf8(text))
                << count;
}

} // namespace
