#include "core/customers/CustomerChoice.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {

// Carries the picker's answer to the waiting coroutine.
class CustomerChoiceAnswer : public QObject
{
    Q_OBJECT
signals:
    void answered(std::optional<CustomerEntity> customer);
};

} // namespace

QCoro::Task<std::optional<CustomerEntity>>
awaitCustomerChoice(std::function<void(CustomerAnswer)> open)
{
    auto answer = std::make_unique<CustomerChoiceAnswer>();
    QPointer<CustomerChoiceAnswer> target(answer.get());
    open([target](std::optional<CustomerEntity> chosen) {
        if (target)
            emit target->answered(std::move(chosen));
    });
    co_return co_await qCoro(answer.get(), &CustomerChoiceAnswer::answered);
}

#include "CustomerChoice.moc"
