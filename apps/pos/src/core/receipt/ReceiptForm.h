#pragma once

#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QCoroTask>

namespace velmora::pos {

class SettingsService;

// The rules of the receipt settings form, apart from its widgets.
namespace ReceiptForm {

// The longest logo (base64 text of its PNG) the settings keep.
inline constexpr qsizetype kMaxLogoBase64 = 80000;
inline bool logoFits(const QString &base64)
{
    return base64.size() <= kMaxLogoBase64;
}

// The record a save stores: `current` (the settings as they are when the save
// starts, so what other screens changed meanwhile stays) with the receipt
// and ticket fields, address, phone, VAT number and footer of `form`. Texts
// are trimmed; an empty account, menu or feedback label gives its default;
// an empty address of a QR code stores none; no logo clears the stored one;
// the ticket's urgent tag keeps the value of `current`.
velmora::orders::RestaurantSettings toSave(const velmora::orders::RestaurantSettings &current,
                                           const velmora::orders::RestaurantSettings &form);

// Whether the signed-in role may change the receipt: OWNER, ADMIN,
// SUPER_ADMIN and MANAGER, in any letter case.
bool admits(const QString &role);

// Stores the form through the settings service (one record, see toSave);
// the failure carries the text to show.
QCoro::Task<velmora::platform::Result<>> save(SettingsService &settings,
                                              velmora::orders::RestaurantSettings form);

// A logo picked from a file: refused unread above 10 MiB, decoded on a
// worker thread, made 200 dots wide in proportion, grey, PNG, base64; a text
// longer than kMaxLogoBase64 is refused.
QCoro::Task<velmora::platform::Result<QString>> loadLogo(QString path);

} // namespace ReceiptForm

} // namespace velmora::pos
