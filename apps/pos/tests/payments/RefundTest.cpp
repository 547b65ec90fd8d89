// Refunds: every payment refunded on the server first, then the order back
// to "SERVED" with its note, table and entries in one transaction; any
// refusal, a missing answer or a payment the server has not received yet
// leaves the order paid.
#include "PaymentsFixture.h"

#include "fixtures/PathIdCases.h"
#include "platform/i18n/keys/orders.h"
#include "fixtures/ProgramServices.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Runs refundOrderPayments against a scripted back end and a local database. The tests start from
// the order paidOrder builds, script what the server answers on the refund paths, call the refund
// and then compare the result, the recorded requests and the stored rows. Tests that compare queue
// entries count them after paidOrder and before the refund, so that only the refund's own entries
// show up as a difference. Refusals share expectStillPaid, while an accepted refund is checked
// field by field.
const QString kReason = QStringLiteral("Səhv masa");
// Ends with the text of kReason, so the two constants must change together. It is compared with
// both the order's notes and the queued payload.
const QString kNote = QStringLiteral("Ödəniş geri qaytarıldı (refund): Səhv masa");

class Refund : public PaymentsFixture
{
protected:
    // An order of 30.00 at table 1, paid with 10 and 20, known to the server
    // with its payments.
    OrderEntity paidOrder()
    {
        const OrderEntity made = openOrder(30.0);
        // 10 + 20 covers the total of 30, which is what makes the order PAID. These checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(pay(QStringLiteral("pay-1"), made.id(), 10.0));
        EXPECT_TRUE(pay(QStringLiteral("pay-2"), made.id(), 20.0, QStringLiteral("CARD")));
        setOrder(made.id(), OrdersCompanion{.serverId = QStringLiteral("ord_srv_1")});
        // Marks both payment entries as processed, because a refund is refused while a payment's
        // entry has not gone through. The filter leaves the order's own entries as they are.
        waitOrThrow(
                db->syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("processed")},
                                       db->syncQueue().col("entity_type").eq("payment")));
        // Read again, since `made` was taken before the payments and still shows the order unpaid.
        return order(made.id());
    }
    // Asks for both payments, pay-1 first. Tests that need another list of ids call the service
    // directly.
    Result<OrderEntity> refund(const OrderEntity &paid, const QString &key = {})
    {
        return waitOrThrow(orders->refundOrderPayments(
                paid.id(), {QStringLiteral("pay-1"), QStringLiteral("pay-2")}, kReason, key));
    }
    static QString refundPath(const QString &paymentId)
    {
        return QStringLiteral("/api/v1/payments/") + paymentId + QStringLiteral("/refund");
    }
    // `entriesBefore` must be counted just before the refund. The paid amount is expected to be
    // the full 30.0 even when pay-1 was already given back, because the order changes only once
    // all its payments are refunded. Payment rows are left to the callers, as they differ from
    // case to case.
    void expectStillPaid(const OrderEntity &paid, int entriesBefore)
    {
        const OrderEntity now = order(paid.id());
        EXPECT_EQ(now.status(), QStringLiteral("PAID"));
        EXPECT_DOUBLE_EQ(now.paidAmount(), 30.0);
        EXPECT_TRUE(now.paidAt().has_value());
        EXPECT_FALSE(now.notes().has_value());
        EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("FREE"));
        EXPECT_EQ(rows().size(), entriesBefore);
    }
};

TEST_F(Refund, AnAcceptedRefundTakesTheOrderBackToServedWithItsNoteAndEntries)
{
    const OrderEntity paid = paidOrder();
    backend.onJson("POST", refundPath("pay-1"), 200, QJsonObject{{"data", QJsonObject()}});
    backend.onJson("POST", refundPath("pay-2"), 200, QJsonObject{{"data", QJsonObject()}});
    const int entries = int(rows().size());

    const Result<OrderEntity> result = refund(paid, QStringLiteral("refund-action-1"));

    ASSERT_TRUE(result) << result.failure().message.toStdString();
    // The list keeps the order of the requests, while the set drops duplicates: one key used for
    // both payments would leave its size at 1.
    QStringList asked;
    QSet<QByteArray> keys;
    for (const RecordedRequest &request : backend.requests()) {
        asked << request.path;
        EXPECT_EQ(request.method, "POST");
        // Compares the whole body, so an additional field fails too.
        EXPECT_EQ(request.json(), (QJsonObject{{"reason", kReason}}));
        EXPECT_FALSE(request.header("Idempotency-Key").isEmpty());
        keys.insert(request.header("Idempotency-Key"));
    }
    EXPECT_EQ(asked, (QStringList{refundPath("pay-1"), refundPath("pay-2")}))
            << "one at a time, in order";
    EXPECT_EQ(keys.size(), 2) << "a key of its own for each payment";

    const OrderEntity back = result.value();
    EXPECT_EQ(back.status(), QStringLiteral("SERVED"));
    EXPECT_DOUBLE_EQ(back.paidAmount(), 0.0);
    EXPECT_FALSE(back.paidAt().has_value());
    EXPECT_FALSE(back.isSynced());
    EXPECT_EQ(back.notes(), kNote);
    EXPECT_DOUBLE_EQ(back.totalAmount(), 30.0);
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("OCCUPIED"));
    EXPECT_TRUE(paymentsOf(paid.id()).isEmpty()) << "the money given back counts no more";

    // Only the note: the server reopened the order when it refunded its payments.
    const QList<SyncQueueEntity> all = rows();
    // Stops here if the count is wrong, because the index below relies on it: with 4 entries
    // before, the new one is the fifth, at index 4.
    ASSERT_EQ(all.size(), entries + 1);
    EXPECT_EQ(all.at(entries).entityType(), QStringLiteral("order"));
    EXPECT_EQ(all.at(entries).clientId(), paid.id());
    EXPECT_EQ(json(all.at(entries).payload()), (QJsonObject{{"notes", kNote}}));
}

TEST_F(Refund, ARefundStoppedPartWayIsFinishedByARepeatThatSendsOnlyTheRest)
{
    const OrderEntity paid = paidOrder();
    backend.onJson("POST", refundPath("pay-1"), 200, QJsonObject{{"data", QJsonObject()}});
    // Fails only after pay-1 was accepted, which leaves the refund half done.
    backend.onJson("POST", refundPath("pay-2"), 500, QJsonObject{{"message", "busy"}});
    const int entries = int(rows().size());

    ASSERT_FALSE(refund(paid, QStringLiteral("first")));
    expectStillPaid(paid, entries);
    QStringList left;
    for (const PaymentEntity &payment : paymentsOf(paid.id()))
        left << payment.id();
    EXPECT_EQ(left, QStringList{QStringLiteral("pay-2")}) << "the one given back is gone";

    // Forgets the first attempt's two requests, so the count of 1 below belongs to the repeat
    // alone.
    backend.clearRequests();
    backend.onJson("POST", refundPath("pay-2"), 200, QJsonObject{{"data", QJsonObject()}});
    // The dialog offers the payments it still holds.
    const Result<OrderEntity> repeated = waitOrThrow(
            orders->refundOrderPayments(paid.id(), left, kReason, QStringLiteral("second")));
    ASSERT_TRUE(repeated) << repeated.failure().message.toStdString();
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().path, refundPath("pay-2"));
    EXPECT_EQ(repeated.value().status(), QStringLiteral("SERVED"));
    EXPECT_DOUBLE_EQ(repeated.value().paidAmount(), 0.0);
    EXPECT_TRUE(paymentsOf(paid.id()).isEmpty());
}

TEST_F(Refund, APaymentTheServerRefundedAlreadyIsRefusedAndTheOrderStaysPaid)
{
    const OrderEntity paid = paidOrder();
    // No answer is scripted for pay-2, as the refund must stop at the first refusal. The 409 gets
    // a message of its own instead of the server's text.
    backend.onJson("POST", refundPath("pay-1"), 409,
                   QJsonObject{{"message", "The payment is refunded already"}});
    const int entries = int(rows().size());

    const Result<OrderEntity> result = refund(paid, QStringLiteral("late"));

    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().kind, FailureKind::refused);
    EXPECT_EQ(result.failure().message, t(tr::ordersRefundedAlready));
    EXPECT_EQ(backend.requests().size(), 1);
    expectStillPaid(paid, entries);
    // Unlike a payment refunded by this call, one answered with 409 keeps its local row.
    EXPECT_EQ(paymentsOf(paid.id()).size(), 2);
}

TEST_F(Refund, AnyRefusalOrAMissingAnswerLeavesTheOrderPaid)
{
    struct Case
    {
        const char *name;
        int firstStatus; // 0: no server at all
        int secondStatus;
        // Requests expected at the back end: 1 when the first payment fails, so that secondStatus
        // is never used, and 2 when the second one does.
        int requests;
        FailureKind kind;
    };
    // 404 and 400 count as refused, while 500 is reported as unreachable, just like having no
    // connection.
    const Case cases[] = {
            {"a payment the server does not know", 404, 200, 1, FailureKind::refused},
            {"the second refused after the first went through", 200, 400, 2, FailureKind::refused},
            {"a server error", 500, 200, 1, FailureKind::unreachable},
            {"no connection", 0, 0, 0, FailureKind::unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before paidOrder, which uses the same payment ids in every round.
        reset();
        ekassa = std::make_unique<EkassaService>(*api);
        ApiClient nowhere(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
        remake(c.firstStatus == 0 ? nowhere : *api);
        const OrderEntity paid = paidOrder();
        backend.clearRequests();
        backend.onJson("POST", refundPath("pay-1"), c.firstStatus,
                       QJsonObject{{"message", "Payment not found"}});
        backend.onJson("POST", refundPath("pay-2"), c.secondStatus,
                       QJsonObject{{"message", "Payment cannot be refunded"}});
        const int entries = int(rows().size());

        const Result<OrderEntity> result = refund(paid);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().kind, c.kind);
        EXPECT_FALSE(result.failure().message.isEmpty());
        EXPECT_EQ(backend.requests().size(), c.requests);
        expectStillPaid(paid, entries);
        remake(*api); // before `nowhere` goes
    }
}

TEST_F(Refund, APaymentIdIsOneSegmentOfTheRefundPathOrNothingIsSent)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(("id \"" + c.id + "\"").toStdString());
        reset();
        ekassa = std::make_unique<EkassaService>(*api);
        remake(*api);
        const OrderEntity paid = paidOrder();
        // Leaves only the refund's own requests to be compared below.
        backend.clearRequests();
        // Nothing answers the refund here: only where it went counts.
        EXPECT_FALSE(waitOrThrow(orders->refundOrderPayments(paid.id(), {c.id}, kReason)));
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  pathFor(c, QStringLiteral("/api/v1/payments/"), QStringLiteral("/refund")));
    }
}

TEST_F(Refund, APaymentTheServerHasNotReceivedIsRefusedBeforeAnythingIsSent)
{
    const OrderEntity paid = paidOrder();
    // Only pay-2 is set back, and pay-1 stays processed. If entries were checked one by one while
    // sending, pay-1 would already have gone out, so the empty request list shows that all are
    // checked first.
    waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("failed")},
                                       db->syncQueue().col("client_id").eq("pay-2")));
    const int entries = int(rows().size());

    const Result<OrderEntity> result = refund(paid);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().kind, FailureKind::refused);
    EXPECT_EQ(result.failure().message, t(tr::ordersRefundNotSynced));
    EXPECT_TRUE(backend.requests().isEmpty());
    expectStillPaid(paid, entries);
}

} // namespace
