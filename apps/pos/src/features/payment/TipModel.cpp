/*
 * Works out the tip and its division from the state that the tip section fills in. tipAmount reads
 * only the input of the current mode, and splits passes its result to splitTip together with the
 * recipients and the payment method. Nothing is cached, so a changed field takes effect on the
 * next call.
 */
#include "TipModel.h"

#include "orders/Money.h"
#include "features/payment/PaymentFigures.h"

#include <cmath>

using namespace velmora::orders;

namespace velmora::pos {

double TipModel::tipAmount() const
{
    if (!enabled)
        return 0;
    double tip = 0;
    if (mode == TipMode::percent) {
        // A chip wins over typed text. Typed percents lose their fraction, so 12.5 counts as 12;
        // on a base of 50 that gives a tip of 6. Zero or negative percents give no tip.
        const double percent = chosenPercent ? double(*chosenPercent)
                                             : std::trunc(PaymentText::number(customPercentText));
        if (percent > 0)
            tip = baseAmount * percent / 100.0;
    } else {
        tip = PaymentText::number(amountText);
    }
    return Money::round(tip);
}

QList<TipSplit> TipModel::splits() const
{
    return splitTip(tipAmount(), recipients, paymentMethod);
}

QString TipModel::recipientsText() const
{
    if (recipients.isEmpty())
        return {};
    if (recipients.size() == 1)
        return recipients.front().name;
    QStringList parts;
    for (const TipRecipient &r : recipients)
        parts << QStringLiteral("%1 (%2)").arg(r.name).arg(qint64(std::trunc(r.weight)));
    return parts.join(QStringLiteral(" + "));
}

void TipModel::setEnabled(bool on)
{
    enabled = on;
    if (!on) {
        chosenPercent.reset();
        customPercentText.clear();
        amountText.clear();
    }
}

// This and setCustomPercent clear each other's input, so at most one percent source is active.
void TipModel::choosePercent(int percent)
{
    chosenPercent = percent;
    customPercentText.clear();
}

void TipModel::setCustomPercent(const QString &text)
{
    customPercentText = text;
    chosenPercent.reset();
}

void TipModel::resetRecipients(const std::optional<QString> &id, const std::optional<QString> &name,
                               const QString &fallbackName)
{
    recipients.clear();
    if (id)
        recipients.append(TipRecipient{*id, name.value_or(fallbackName), 1});
}

QList<TipSplit> splitTip(double tip, const QList<TipRecipient> &recipients,
                         const QString &paymentMethod)
{
    QList<TipSplit> shares;
    // No tip or no recipients gives an empty list, which also keeps the weight division below from
    // running without weights.
    if (tip <= 0 || recipients.isEmpty())
        return shares;
    double weights = 0;
    for (const TipRecipient &r : recipients)
        weights += r.weight;
    double given = 0;
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        double amount;
        if (i == recipients.size() - 1) {
            // Taking the rest makes the shares add up to the tip: 10 among three equal recipients
            // gives 3.33, 3.33 and about 3.34. A single recipient gets the whole tip.
            amount = tip - given;
        } else {
            // Written with two decimals and read back, as the share is shown.
            amount = QString::number(tip * recipients[i].weight / weights, 'f', 2).toDouble();
            given += amount;
        }
        shares.append(TipSplit{recipients[i].id, amount, paymentMethod});
    }
    return shares;
}

} // namespace velmora::pos
