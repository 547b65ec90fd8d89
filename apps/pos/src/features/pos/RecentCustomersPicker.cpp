/*
 * Offers the customers of the latest visits, at most 50, in a list dialog and hands the choice
 * back as the result of a task.
 */
#include "features/pos/RecentCustomersPicker.h"

#include "core/customers/CustomerChoice.h"
#include "core/customers/CustomerReads.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "features/pos/CustomerListDialog.h"
#include "features/pos/PosStyle.h"
#include "platform/i18n/keys/pos.h"

#include <QPointer>

using namespace velmora::platform;

namespace velmora::pos {

QCoro::Task<std::optional<CustomerEntity>> RecentCustomersPicker::show(QWidget *page)
{
    // The page can be destroyed while the customers load. The guarded pointer then turns null, and
    // the second argument below reports that the page is gone.
    QPointer<QWidget> context(page);
    return awaitCustomerChoiceAmong(
            customersByLatestVisit(m_database, PosStyle::kLinkCandidates),
            [context] { return !context.isNull(); },
            [context](QList<CustomerEntity> customers, CustomerAnswer done) {
                showCustomerListDialog(context, t(tr::posSelectCustomer), customers,
                                       std::move(done));
            });
}

} // namespace velmora::pos
