#pragma once

#include "orders/TipSplit.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// One chosen tip recipient. Every recipient weighs 1: tips are shared equally.
struct TipRecipient
{
    QString id;
    QString name;
    double weight = 1;

    bool operator==(const TipRecipient &) const = default;
};

enum class TipMode { percent, amount };

// The tip section's state and arithmetic, without widgets.
struct TipModel
{
    static constexpr int kPercentChips[] = {5, 10, 15, 20};

    bool enabled = false;
    TipMode mode = TipMode::percent;
    std::optional<int> chosenPercent;
    QString customPercentText;
    QString amountText;
    QList<TipRecipient> recipients;

    // The inputs the payment dialog hands in.
    double baseAmount = 0;
    QString paymentMethod;

    // The tip in manat, rounded to cents; 0 while tips are off.
    double tipAmount() const;
    // The shares in recipient order: the last one takes what rounding leaves.
    QList<velmora::orders::TipSplit> splits() const;
    // "No recipient" (empty), one name, or "A (1) + B (1)".
    QString recipientsText() const;

    // Switching off drops the chosen chip and both texts; recipients stay.
    void setEnabled(bool on);
    // A chip empties the custom percent; typing a percent drops the chip.
    void choosePercent(int percent);
    void setCustomPercent(const QString &text);
    // The default recipient alone (its name, else `fallbackName`), or nobody
    // when there is no id.
    void resetRecipients(const std::optional<QString> &id, const std::optional<QString> &name,
                         const QString &fallbackName);
};

// `tip` shared among `recipients`: each but the last gets its weighted part
// written with two decimals; the last gets the rest, unrounded.
QList<velmora::orders::TipSplit> splitTip(double tip, const QList<TipRecipient> &recipients,
                                          const QString &paymentMethod);

} // namespace velmora::pos
