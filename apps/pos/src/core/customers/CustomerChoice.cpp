/*
 * Turns a picker that answers through a callback into something a coroutine can await. The
 * callback emits a signal on a small object owned by the waiting coroutine, and that signal
 * resumes it. The variant with candidates reads them first and then goes through the same path.
 */
#include "core/customers/CustomerChoice.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora::pos {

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
    // The callback may outlive the coroutine, which owns the object; the QPointer is null by then,
    // so a late answer does nothing.
    open([target](std::optional<CustomerEntity> chosen) {
        if (target)
            emit target->answered(std::move(chosen));
    });
    // Waiting starts once `open` has returned, so the answer has to come later, not from inside
    // `open`.
    co_return co_await qCoro(answer.get(), &CustomerChoiceAnswer::answered);
}

QCoro::Task<std::optional<CustomerEntity>>
awaitCustomerChoiceAmong(QCoro::Task<QList<CustomerEntity>> candidates,
                         std::function<bool()> stillWanted,
                         std::function<void(QList<CustomerEntity>, CustomerAnswer)> open)
{
    const QList<CustomerEntity> customers = co_await std::move(candidates);
    // Asked after the read, since the asker may have gone during it.
    if (!stillWanted())
        co_return std::nullopt;
    co_return co_await awaitCustomerChoice(
            [open = std::move(open), customers](CustomerAnswer done) {
                open(customers, std::move(done));
            });
}

} // namespace velmora::pos

#include "CustomerChoice.moc"
