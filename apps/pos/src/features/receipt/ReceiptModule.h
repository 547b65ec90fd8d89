#pragma once

#include "features/module/FeatureModule.h"

class QWidget;
class ThermalPrinterService;

// The receipt and kitchen-ticket layout page and its settings-hub entry.
class ReceiptModule final : public FeatureModule
{
public:
    // The preview draws in the layout of `printer`, which outlives the module.
    explicit ReceiptModule(ThermalPrinterService &printer)
        : m_printer(printer)
    {
    }
    QString name() const override { return QStringLiteral("receipt"); }
    void install(FeatureRegistry &registry) override;

    // The page over the program's services (`embedded`: as another screen's tab).
    QWidget *receiptScreen(bool embedded) const;

private:
    ThermalPrinterService &m_printer;
};
