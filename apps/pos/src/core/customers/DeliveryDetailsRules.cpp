/*
 * Checks the delivery form and turns its texts into cart values. The first problem found ends the
 * work, with the details still unset, so a caller must look at the problem before using them.
 */
#include "core/customers/DeliveryDetailsRules.h"

#include "core/customers/CustomerLimits.h"
#include "orders/Money.h"

#include <cmath>

using namespace velmora::orders;

namespace velmora::pos {

int deliveryEtaMinutes(const QString &text)
{
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    // "45" gives 45, while "0", "601", "1.5" and an empty text give 30.
    return ok && minutes >= 1 && minutes <= kMaxEtaMinutes ? minutes : kDefaultEtaMinutes;
}

DeliveryDetailsSave deliveryDetailsToSave(const DeliveryDetailsForm &form, const QDateTime &now)
{
    DeliveryDetailsSave save;
    const QString address = form.address.trimmed().left(CustomerLimits::kAddress);
    const QString phone = form.phone.trimmed().left(CustomerLimits::kPhone);
    if (address.isEmpty()) {
        save.problem = DeliveryDetailsProblem::addressMissing;
        return save;
    }
    // Counted after trimming, so blanks around a short number don't help it pass.
    if (phone.size() < CustomerLimits::kMinPhone) {
        save.problem = DeliveryDetailsProblem::phoneTooShort;
        return save;
    }
    QString feeText = form.fee.trimmed();
    feeText.replace(QLatin1Char(','), QLatin1Char('.'));
    if (feeText.isEmpty()) {
        save.details.clearFee = true;
    } else {
        bool ok = false;
        const double fee = feeText.toDouble(&ok);
        if (!ok || !std::isfinite(fee)) {
            save.problem = DeliveryDetailsProblem::feeUnreadable;
            return save;
        }
        // Tested before rounding, so a tiny negative fee cannot round to zero and pass.
        if (fee < 0) {
            save.problem = DeliveryDetailsProblem::feeNegative;
            return save;
        }
        save.details.deliveryFee = Money::round(fee);
    }
    save.details.address = address;
    save.details.phone = phone;
    save.details.estimatedDeliveryAt =
            now.addSecs(qint64(deliveryEtaMinutes(form.etaMinutes)) * 60);
    const QString note = form.note.trimmed().left(CustomerLimits::kNote);
    if (!note.isEmpty())
        save.orderNotes = note;
    return save;
}

} // namespace velmora::pos
