#include "features/pos/RecentCustomersPicker.h"

#include "core/customers/CustomerChoice.h"
#include "core/database/AppDatabase.h"
#include "core/i18n/TranslationsProvider.h"
#include "features/pos/CustomerListDialog.h"
#include "features/pos/PosCardLookups.h"
#include "features/pos/PosStyle.h"
#include "i18n/TextKeys.h"

#include <QPointer>

QCoro::Task<std::optional<CustomerEntity>> RecentCustomersPicker::show(QWidget *page)
{
    QPointer<QWidget> context(page);
    const QList<CustomerEntity> customers =
            co_await customersByLatestVisit(AppDatabase::instance(), PosStyle::kLinkCandidates);
    if (!context)
        co_return std::nullopt;
    co_return co_await awaitCustomerChoice([context, customers](CustomerAnswer done) {
        showCustomerListDialog(context, t(tr::posSelectCustomer), customers, std::move(done));
    });
}
