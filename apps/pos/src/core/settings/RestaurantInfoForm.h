#pragma once

#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QString>

#include <QCoroTask>

#include <variant>

namespace velmora::pos {

class SettingsService;

// The restaurant's identity and money settings as the owner types them: eight
// texts, read into the settings record on save.
struct RestaurantInfoForm
{
    QString name;
    QString address;
    QString phone;
    QString vatNumber;
    QString vatRate;
    QString currency;
    QString currencyCode;
    QString serviceCharge;

    // Which percentage could not be taken.
    enum class BadField { vatRate, serviceCharge };

    // The texts the settings give (absent texts empty, the percentages in
    // their shortest form with at least one decimal: "18.0", "12.5").
    static RestaurantInfoForm of(const velmora::orders::RestaurantSettings &settings);
    static QString percentText(double value);

    // The changes these texts make: texts trimmed (the code upper-cased), the
    // percentages read with "," or "." (an empty VAT rate is 18, an empty
    // service charge 0). A percentage that is no number or lies outside
    // 0..100 gives its field instead, and nothing is to be stored.
    std::variant<velmora::orders::RestaurantSettingsChanges, BadField> changes() const;

    // Stores the changes into the settings current at this moment.
    static QCoro::Task<velmora::platform::Result<>>
    save(SettingsService &settings, velmora::orders::RestaurantSettingsChanges changes);
};

} // namespace velmora::pos
