#pragma once

#include <QWidget>

// The customer's loyalty band under the cart's action strip. It follows the
// cart and the tenant's switches by itself and hides itself while the cart
// has no customer or the loyalty programme is off.
class LoyaltyBanner : public QWidget
{
    Q_OBJECT
public:
    explicit LoyaltyBanner(QWidget *parent = nullptr);
};
