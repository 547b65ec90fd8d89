/*
 * Drives whole-order voids through a table of cases, each in a fresh world with one stored order,
 * and compares the outcome, the order left in the store and the kitchen printer's connections. The
 * server's side is a canned reply to the order's GET, which a case may leave out. Each void is
 * followed by a wait for detached work, so the checks see a settled state.
 */
#include "CancelFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/ops.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// A whole order voided: refused while anything is paid or when the server
// has it closed; after the void the kitchen gets a chit for what it had.
class OrderVoidTest : public CancelFixture
{
protected:
    OrderCancellations::VoidOutcome voided(bool online, const QString &role = "MANAGER")
    {
        OrderCancellations::VoidOutcome outcome = waitOrThrow(cancellations->voidOrder(
                kLocal, QStringLiteral("Test sifarişi"), member(role), online, 3000));
        // Detached tasks can outlive the awaited call; without this wait the chit count could be
        // read before the chit is printed.
        settle([] { return detachedTasksRunning() == 0; }, 20000);
        return outcome;
    }
};

TEST_F(OrderVoidTest, TheVoidIsRefusedWhereMoneyOrTheServerSaysSo)
{
    using Kind = OrderCancellations::VoidOutcome::Kind;
    struct Case
    {
        const char *name;
        QString role;
        double paid;
        bool online;
        std::optional<QJsonObject> server; // GET /orders/ord_1's order
        Kind kind;
        bool chit;
    };
    // Status and paid amount each close an order there: SERVED with 0 paid goes through, while
    // SERVED with 3 paid is refused like PAID or VOID.
    const QList<Case> cases{
            {"offline", "MANAGER", 0, false, std::nullopt, Kind::voided, true},
            {"online, open there", "MANAGER", 0, true,
             QJsonObject{{"status", "SERVED"}, {"paidAmount", 0}}, Kind::voided, true},
            {"online, no answer", "OWNER", 0, true, std::nullopt, Kind::voided, true},
            {"paid here", "MANAGER", 1, false, std::nullopt, Kind::refundFirst, false},
            {"paid there", "MANAGER", 0, true, QJsonObject{{"status", "PAID"}, {"paidAmount", 12}},
             Kind::closedOnServer, false},
            {"partly paid there", "MANAGER", 0, true,
             QJsonObject{{"status", "SERVED"}, {"paidAmount", 3}}, Kind::closedOnServer, false},
            {"void there", "MANAGER", 0, true, QJsonObject{{"status", "VOID"}},
             Kind::closedOnServer, false},
            {"kitchen account", "KITCHEN", 0, false, std::nullopt, Kind::notAllowed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        storeOrder(c.paid);
        // With no reply registered, an online void is still expected to succeed.
        if (c.server)
            backend.onJson("GET", kOrderPath, 200, QJsonObject{{"data", *c.server}});
        const OrderCancellations::VoidOutcome outcome = voided(c.online, c.role);
        EXPECT_EQ(outcome.kind, c.kind);
        // A refusal of whatever kind must leave the order SERVED.
        const bool isVoid = c.kind == Kind::voided;
        EXPECT_EQ(stored().status(), isVoid ? QStringLiteral("VOID") : QStringLiteral("SERVED"));
        if (isVoid)
            EXPECT_EQ(stored().voidReason(),
                      std::optional<QString>(QStringLiteral("Test sifarişi")));
        if (c.kind == Kind::refundFirst)
            EXPECT_EQ(outcome.message, t(tr::opsVoidRefundFirst));
        // One chit for the sent dish, none for the drink not sent.
        EXPECT_EQ(chitConnections() > 0, c.chit);
        // Voiding changes the order, not its lines: both remain either way.
        EXPECT_EQ(lineIds().size(), 2);
    }
}
