/*
 * Plain values for an online bank payment: what starting one returns, the states polling can
 * report, and how the waiting dialog ended.
 */
#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

struct PashaBankInitResult
{
    QString transactionId;
    QString paymentUrl;
};

// A pending payment is still being waited for, so the dialog's result has no such value; cancelled
// exists only as a result.
enum class PashaBankStatus { pending, success, failed, expired };
enum class PashaBankResultStatus { success, failed, expired, cancelled };

// How the online bank payment's waiting dialog ended.
struct PashaBankResult
{
    // A default-made result counts as cancelled, so one that was not filled in cannot pass for a
    // payment.
    PashaBankResultStatus status = PashaBankResultStatus::cancelled;
    std::optional<QString> transactionId;

    static PashaBankResult success(std::optional<QString> transactionId)
    {
        return {PashaBankResultStatus::success, std::move(transactionId)};
    }
    static PashaBankResult failed(std::optional<QString> transactionId)
    {
        return {PashaBankResultStatus::failed, std::move(transactionId)};
    }
    static PashaBankResult expired(std::optional<QString> transactionId)
    {
        return {PashaBankResultStatus::expired, std::move(transactionId)};
    }
    static PashaBankResult cancelled(std::optional<QString> transactionId)
    {
        return {PashaBankResultStatus::cancelled, std::move(transactionId)};
    }
};

} // namespace velmora::pos
