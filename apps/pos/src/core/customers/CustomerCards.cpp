/*
 * Reads and stores the link between a card and a customer, turning a thrown std::exception into a
 * logged warning and a plain value. The lookup goes in two steps, from the card's uid to a
 * customer id and from that id to the local row.
 */
#include "core/customers/CustomerCards.h"

#include "core/database/AppDatabase.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"

#include <QLoggingCategory>

#include <exception>

namespace velmora::pos {

// The picker's category, so its card warnings read as before.
Q_LOGGING_CATEGORY(lcCustomerCards, "velmora.customers.picker")

QCoro::Task<CardLookup> customerOfCard(NfcEnrollmentStore &cards, AppDatabase &db, QString uid)
{
    CardLookup found;
    try {
        found.customerId = co_await cards.findCustomerByUid(uid);
        if (found.customerId) {
            const auto &customers = db.customers();
            // The id is already in the result here, so when this read throws, the caller still
            // learns that the card is linked and just gets no row.
            found.row = co_await customers.getSingleOrNull(
                    customers.col(QStringLiteral("id")).eq(*found.customerId));
        }
    } catch (const std::exception &error) {
        qCWarning(lcCustomerCards) << "card's customer not read:" << error.what();
    }
    co_return found;
}

QCoro::Task<bool> linkCustomerCard(NfcEnrollmentStore &cards, QString uid, QString customerId)
{
    try {
        co_await cards.linkCustomer(uid, customerId);
        co_return true;
    } catch (const std::exception &error) {
        qCWarning(lcCustomerCards) << "card link not stored:" << error.what();
    }
    co_return false;
}

} // namespace velmora::pos
