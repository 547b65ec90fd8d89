#include "OrderService.h"

// Placeholder until the payments land.
namespace {
Failure notYet()
{
    return Failure{FailureKind::unexpected, QStringLiteral("not built yet")};
}
} // namespace

QCoro::Task<Result<>> OrderService::addPayment(QString, QString, QString, std::optional<QString>,
                                               double)
{
    co_return notYet();
}
QCoro::Task<Result<>> OrderService::finalizePayment(HardwareConfig, bool, bool, OrderEntity, bool,
                                                    double, RestaurantSettings)
{
    co_return notYet();
}
QCoro::Task<Result<OrderEntity>> OrderService::applyOrderDiscount(QString, double)
{
    co_return notYet();
}
QCoro::Task<Result<OrderEntity>> OrderService::refundOrderPayments(QString, QStringList, QString)
{
    co_return notYet();
}
QCoro::Task<Result<>> OrderService::queueTips(QString, OrderEntity, QList<TipSplit>)
{
    co_return notYet();
}
