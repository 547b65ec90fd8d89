#pragma once

#include "core/payments/PashaBankPayment.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmora::pos {

// The two timers of the wait for the bank: a repeating poll and a one-time
// limit, both counted from `start`. The dialog's own are QTimers; tests drive
// theirs by hand.
class PashaBankWaitTimers
{
public:
    virtual ~PashaBankWaitTimers() = default;
    virtual void start(std::chrono::milliseconds every, std::chrono::milliseconds limit,
                       std::function<void()> onTick, std::function<void()> onLimit) = 0;
    // After stop, neither calls back again.
    virtual void stop() = 0;
};

// What the dialog works with; each member left empty takes the program's own,
// except `initiate` and `pollStatus`, which are required.
struct PashaBankDialogDeps
{
    std::function<QCoro::Task<std::optional<PashaBankInitResult>>(
            QString orderId, QString orderNumber, QString tenantId, double amount)>
            initiate;
    std::function<QCoro::Task<PashaBankStatus>(QString tenantId, QString transactionId)> pollStatus;
    // Default: two QTimers.
    std::function<std::unique_ptr<PashaBankWaitTimers>()> makeTimers;
    // Opens the bank's page in the system's browser. Default:
    // QDesktopServices::openUrl. Only pages isOpenablePaymentPage allows reach it.
    std::function<bool(const QUrl &)> openUrl;
};

// The online bank payment's waiting dialog over the window of `context`:
// starts the payment, opens the bank's page in the browser and asks for the
// outcome every 2 s for at most 300 s. `done` gets the result, or none when
// the dialog went away unanswered. Cancel and the time limit ask the status
// once more first, so a guest who paid meanwhile is reported as paid.
void showPashaBankPaymentDialog(QWidget *context, QString orderId, QString orderNumber,
                                QString tenantId, double amount,
                                std::function<void(std::optional<PashaBankResult>)> done,
                                PashaBankDialogDeps deps = {});

class PashaBankPaymentService;
// The dialog's start and status questions over `bank`, which outlives the dialog.
PashaBankDialogDeps pashaBankDialogDepsOver(PashaBankPaymentService &bank);

namespace PashaBankDialog {
inline constexpr std::chrono::milliseconds kPollEvery{2000};
inline constexpr std::chrono::milliseconds kLimit{300000};
} // namespace PashaBankDialog

} // namespace velmora::pos
