#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace velmora::platform {
class Translations;
}

namespace velmora::pos {

// What the whole-cart discount dialog makes of the amount typed: the preview
// under the field and the percent every line gets, or why there is none. Pure
// rules, so they are the same wherever the amount is typed.
namespace CartDiscountInput {

// Above this percent a discount needs a manager, on one line as on the whole cart.
inline constexpr double kCashierDiscountLimit = 20.0;

enum class Mode {
    percent,
    // An amount in manat, turned into the percent of the subtotal it is.
    manat,
};

enum class Error {
    notANumber,
    zeroSubtotal,
    tooBig,
    percentRange,
};

// The number typed: trimmed, every "," read as "."; a text that does not read
// as a number from end to end, NaN or an infinity gives none.
std::optional<double> readAmount(const QString &text);

// The line under the field: the amount the percent gives, or the percent the
// amount is; "—" when there is nothing to show.
QString preview(Mode mode, const QString &text, double subtotal);

// The percent to write on every line (0 to 100, not rounded), or the error to show.
std::variant<double, Error> resolvePercent(Mode mode, const QString &text, double subtotal);

// The error's text in the chosen language; too big names the subtotal.
QString errorText(Error error, double subtotal, const velmora::platform::Translations &texts);

// Whether giving `percent` takes a manager. A manat amount that comes out at
// the limit itself does not, whatever the last bits of its division.
bool needsManager(double percent);

} // namespace CartDiscountInput

} // namespace velmora::pos
