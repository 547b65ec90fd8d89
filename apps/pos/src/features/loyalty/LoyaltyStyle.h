#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace velmora::pos {

// What the loyalty screens share: the tier colours, a customer's initials, and
// the error and loading cards.

// PLATINUM, GOLD and SILVER in their metals; every other word in bronze.
QColor loyaltyTierColour(const QString &tier);
// The first letters of the first and last word, upper case; "?" for no name.
QString loyaltyInitials(const QString &name);
// A light red box with an error icon and the message.
QWidget *makeLoyaltyErrorCard(const QString &objectName, QWidget *parent);
void setLoyaltyErrorCardText(QWidget *card, const QString &message);
// A bordered box with a small spinner and the text.
QWidget *makeLoyaltyLoadingCard(const QString &objectName, const QString &text, QWidget *parent);
// `colour` as text on `fill`, moved towards the text colour until it reads at 4.5:1 or more.
QColor loyaltyTextOn(const QColor &colour, const QColor &fill);
// A light tint of `colour` on the card.
QColor loyaltyTint(const QColor &colour, double share);
// A small badge: the text on a light tint of `colour`.
QWidget *makeLoyaltyBadge(const QString &objectName, const QString &text, const QColor &colour,
                          QWidget *parent);

} // namespace velmora::pos
