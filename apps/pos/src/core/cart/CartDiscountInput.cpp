/*
 * Turns the text typed in the discount dialog into a preview and a percent. Both go through the
 * same number reader, so they agree on what counts as a number. Zero is where they differ: it has
 * no preview, yet it resolves to a valid 0 percent.
 */
#include "core/cart/CartDiscountInput.h"

#include "platform/i18n/Translations.h"
#include "orders/Money.h"
#include "platform/i18n/keys/cart.h"

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace CartDiscountInput {

namespace {
const QString kNothing = QStringLiteral("—");
constexpr double kLimitTolerance = 1e-9;
} // namespace

std::optional<double> readAmount(const QString &text)
{
    QString normalised = text.trimmed();
    // "12,5" reads as 12.5, while "1,234.5" becomes "1.234.5" and is refused.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // "-0" is no discount, not a negative one.
    return value == 0.0 ? 0.0 : value;
}

QString preview(Mode mode, const QString &text, double subtotal)
{
    const std::optional<double> value = readAmount(text);
    if (!value || *value <= 0.0)
        return kNothing;
    if (mode == Mode::percent)
        return QStringLiteral("≈ ") + Money::format(*value / 100.0 * subtotal)
                + QStringLiteral(" ₼");
    if (subtotal <= 0.0)
        return kNothing;
    // 15 manat of a subtotal of 60 shows "≈ 25.0%"; only the preview is rounded.
    return QStringLiteral("≈ ") + QString::number(*value / subtotal * 100.0, 'f', 1)
            + QStringLiteral("%");
}

std::variant<double, Error> resolvePercent(Mode mode, const QString &text, double subtotal)
{
    const std::optional<double> value = readAmount(text);
    if (!value || *value < 0.0)
        return Error::notANumber;
    if (mode == Mode::manat) {
        // Checked before the size, so an empty cart gets its own message and the division below
        // never meets zero.
        if (subtotal <= 0.0)
            return Error::zeroSubtotal;
        if (*value > subtotal)
            return Error::tooBig;
        return *value / subtotal * 100.0;
    }
    if (*value > 100.0)
        return Error::percentRange;
    return *value;
}

QString errorText(Error error, double subtotal, const Translations &texts)
{
    switch (error) {
    case Error::notANumber: return texts(tr::cartDiscountErrorNumber);
    case Error::zeroSubtotal: return texts(tr::cartDiscountErrorZeroSubtotal);
    case Error::tooBig:
        return texts(tr::cartDiscountErrorTooBig) + QStringLiteral(" (") + Money::format(subtotal)
                + QStringLiteral(" ₼)");
    case Error::percentRange: return texts(tr::cartDiscountErrorPercentRange);
    }
    // Reached only by a value outside the four listed errors.
    return texts(tr::cartDiscountErrorNumber);
}

bool needsManager(double percent)
{
    // 20.0000000005 still counts as the limit; 20.01 needs a manager.
    return percent > kCashierDiscountLimit + kLimitTolerance;
}

} // namespace CartDiscountInput

} // namespace velmora::pos
