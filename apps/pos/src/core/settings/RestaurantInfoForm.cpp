/*
 * Turns the settings record into texts the owner can edit and reads those texts back into a set of
 * changes. `of` fills the form, `changes` trims and parses it and stops at the first bad
 * percentage, and `save` lays the accepted changes over the record current at that moment.
 * Percentages are written and read in the C locale, so a text from percentText reads back as the
 * same number whatever the system language is.
 */
#include "core/settings/RestaurantInfoForm.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/FriendlyErrors.h"
#include "core/settings/SettingsService.h"

#include <QLocale>

#include <cmath>
#include <optional>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

constexpr double kDefaultVatRate = 18.0;
constexpr double kMaxPercent = 100.0;

// A percentage typed with "," or "."; empty gives `whenEmpty`; none when it is
// no number or lies outside 0..100 (a negative charge would lower every bill).
std::optional<double> percentOf(const QString &typed, double whenEmpty)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return whenEmpty;
    // "12,5" becomes "12.5". A grouped "1,234.5" becomes "1.234.5", which is no number and gives
    // none.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The C locale also reads "nan" and "inf". NaN compares false with both limits, so only the
    // isfinite test stops it.
    if (!ok || !std::isfinite(value) || value < 0.0 || value > kMaxPercent)
        return std::nullopt;
    return value;
}

} // namespace

QString RestaurantInfoForm::percentText(double value)
{
    QString text = QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
    // 18 prints as "18" and becomes "18.0"; 12.5 is left alone. A tiny value such as "1e-05" must
    // not get the suffix, as "1e-05.0" would not parse again.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

RestaurantInfoForm RestaurantInfoForm::of(const RestaurantSettings &settings)
{
    return RestaurantInfoForm{.name = settings.name,
                              .address = settings.address.value_or(QString()),
                              .phone = settings.phone.value_or(QString()),
                              .vatNumber = settings.vatNumber.value_or(QString()),
                              .vatRate = percentText(settings.vatRate),
                              .currency = settings.currency,
                              .currencyCode = settings.currencyCode,
                              .serviceCharge = percentText(settings.serviceChargePercent)};
}

std::variant<RestaurantSettingsChanges, RestaurantInfoForm::BadField>
RestaurantInfoForm::changes() const
{
    const std::optional<double> vat = percentOf(vatRate, kDefaultVatRate);
    // The VAT rate is judged first, so when both percentages are bad only this one is reported.
    if (!vat)
        return BadField::vatRate;
    const std::optional<double> service = percentOf(serviceCharge, 0.0);
    if (!service)
        return BadField::serviceCharge;
    return RestaurantSettingsChanges{.name = name.trimmed(),
                                     .address = address.trimmed(),
                                     .phone = phone.trimmed(),
                                     .vatNumber = vatNumber.trimmed(),
                                     .vatRate = *vat,
                                     .currency = currency.trimmed(),
                                     .currencyCode = upperAscii(currencyCode.trimmed()),
                                     .serviceChargePercent = *service};
}

QCoro::Task<Result<>> RestaurantInfoForm::save(SettingsService &settings,
                                               RestaurantSettingsChanges changes)
{
    try {
        // Every exception that derives from std::exception, including the range check in `update`,
        // ends here as a Failure the form can show.
        co_await settings.update(settings.state().copyWith(changes));
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    co_return Result<>{};
}

} // namespace velmora::pos
