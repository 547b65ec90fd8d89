#pragma once

#include "features/module/FeatureModule.h"

class QWidget;

// The receipt and kitchen-ticket layout page and its settings-hub entry.
class ReceiptModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("receipt"); }
    void install(FeatureRegistry &registry) override;

    // The page over the program's services (`embedded`: as another screen's tab).
    static QWidget *receiptScreen(bool embedded);
};
