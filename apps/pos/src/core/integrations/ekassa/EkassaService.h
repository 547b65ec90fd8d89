#pragma once

#include "core/integrations/ekassa/EkassaReceiptEntry.h"
#include "platform/result/Result.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The terminal's client of the back end's fiscal receipt records (the back end
// itself talks to the fiscal service). Holds no state. A retry is the owners'
// (owner, admin, super admin): refused before sending for anyone else.
class EkassaService
{
public:
    // Whether the signed-in staff member may have records submitted again.
    using MayManage = std::function<bool()>;

    // Where the wait for a fiscal id takes its time from; tests move it on
    // without waiting.
    struct Clock
    {
        std::function<std::chrono::milliseconds()> now;
        std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;

        static Clock system();
    };

    static constexpr std::chrono::milliseconds kRequestTimeout{1500};
    static constexpr std::chrono::milliseconds kWaitWindow{3000};
    static constexpr std::chrono::milliseconds kPauseBetweenTries{400};

    static constexpr int kListLimit = 200;

    // Without `mayManage` every retry is refused.
    explicit EkassaService(velmora::platform::ApiClient &api, Clock clock = Clock::system(),
                           MayManage mayManage = {});

    // The record of one order (its id as the terminal stores it), or none: no
    // record yet (404), no connection, a time-out or a reply that cannot be
    // read. Any other failure of the back end is a Failure.
    QCoro::Task<velmora::platform::Result<std::optional<EkassaReceiptEntry>>>
    getByOrder(QString orderId);

    // Asks until the record has a fiscal id or the wait window has passed,
    // pausing between tries, then asks once more and gives that answer. A
    // failure of a try ends the wait with it.
    QCoro::Task<velmora::platform::Result<std::optional<EkassaReceiptEntry>>>
    waitForReceipt(QString orderId);

    // The newest records for the fiscal receipts screen, at most `limit`, with
    // the number of all that match; status: "sent", "pending", "failed" or none
    // for all.
    QCoro::Task<velmora::platform::Result<EkassaReceiptList>>
    list(std::optional<QString> status = std::nullopt, int limit = kListLimit);

    // The screen's whole load: the newest records of `filter` (as `list`) and
    // the counts of "sent", "pending" and "failed", each asked on its own with
    // a limit of one. Every count is asked even after one failed; any failure
    // fails the load, with the text of the last count that failed.
    QCoro::Task<velmora::platform::Result<EkassaReceiptsLoad>>
    loadReceipts(std::optional<QString> filter);

    // Asks the back end to submit one record again.
    QCoro::Task<velmora::platform::Result<>> retry(QString id);

private:
    QCoro::Task<int> countOf(QString status, std::optional<velmora::platform::Failure> *failed);
    QCoro::Task<std::optional<EkassaReceiptEntry>> fetchByOrder(QString orderId);
    QCoro::Task<std::optional<EkassaReceiptEntry>> waitOrThrow(QString orderId);

    velmora::platform::ApiClient &m_api;
    Clock m_clock;
    MayManage m_mayManage;
};

} // namespace velmora::pos
