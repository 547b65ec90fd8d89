#include "features/pos/RecentCustomersPicker.h"

#include "core/database/AppDatabase.h"
#include "core/i18n/TranslationsProvider.h"
#include "features/pos/CustomerListDialog.h"
#include "features/pos/PosCardLookups.h"
#include "features/pos/PosStyle.h"
#include "i18n/TextKeys.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {

// Carries the dialog's answer to the waiting coroutine.
class PickerAnswer : public QObject
{
    Q_OBJECT
signals:
    void answered(std::optional<CustomerEntity> customer);
};

} // namespace

QCoro::Task<std::optional<CustomerEntity>> RecentCustomersPicker::show(QWidget *page)
{
    QPointer<QWidget> context(page);
    const QList<CustomerEntity> customers =
            co_await customersByLatestVisit(AppDatabase::instance(), PosStyle::kLinkCandidates);
    if (!context)
        co_return std::nullopt;
    auto answer = std::make_unique<PickerAnswer>();
    QPointer<PickerAnswer> target(answer.get());
    showCustomerListDialog(context, t(tr::posSelectCustomer), customers,
                           [target](std::optional<CustomerEntity> chosen) {
                               if (target)
                                   emit target->answered(std::move(chosen));
                           });
    co_return co_await qCoro(answer.get(), &PickerAnswer::answered);
}

#include "RecentCustomersPicker.moc"
