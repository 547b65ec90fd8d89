#pragma once

#include "core/loyalty/LoyaltyRecords.h"
#include "platform/result/Result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <exception>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The loyalty programme as the server keeps it: its settings, its customers
// and one customer's points history, worked out here from the customer's paid
// orders. Reads only; holds nothing between calls.
//
// The settings come from "/loyalty/config", else "/crm/config". Only when
// both answer "not found" (or one answers without an object) does the
// built-in programme stand in; any other failure is the caller's to show, so
// a restaurant whose rate is 2 never reads "1.00 bal" because its server was
// unreachable.
class LoyaltyRepository
{
public:
    // The longest search text sent.
    static constexpr int kMaxSearchLength = 100;
    // How many customers one list asks for.
    static constexpr int kListLimit = 200;
    // How many paid orders one history reads.
    static constexpr int kHistoryLimit = 100;

    explicit LoyaltyRepository(velmora::platform::ApiClient &api);

    QCoro::Task<velmora::platform::Result<LoyaltyConfig>> getConfig();
    // GET "/customers" with "q" (the text as given, cut to kMaxSearchLength;
    // none when empty) and "limit". A customer that cannot be read fails the
    // whole list.
    QCoro::Task<velmora::platform::Result<QList<LoyaltyCustomer>>> listCustomers(QString search);
    // GET "/orders" of the customer's paid orders; each becomes an entry of
    // the points `config`'s rate gives it, newest first.
    QCoro::Task<velmora::platform::Result<QList<LoyaltyHistoryEntry>>>
    getCustomerHistory(QString customerId, LoyaltyConfig config);

    // One line for a failure of these calls: the server's "message", else a
    // text for 403, else the failure's own friendly text.
    static QString friendlyError(const std::exception &error);

private:
    velmora::platform::ApiClient &m_api;
};

} // namespace velmora::pos
