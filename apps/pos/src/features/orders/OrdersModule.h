#pragma once

#include "features/module/FeatureModule.h"

// The open-tables board at "/orders/open", with its table sheet and the order
// detail it opens.
class OrdersModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("orders"); }
    void install(FeatureRegistry &registry) override;
};
