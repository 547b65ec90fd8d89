#include "LoyaltyBanner.h"

LoyaltyBanner::LoyaltyBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loyaltyBanner"));
    hide();
}
