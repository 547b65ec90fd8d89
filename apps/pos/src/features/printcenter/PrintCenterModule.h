#pragma once

#include "features/module/FeatureModule.h"

class HardwareModule;
class PrintLedger;
class ReceiptModule;
class ThermalPrinterService;

// The print centre ("/settings/print-center"): its first three tabs are the
// hardware module's two screens and the receipt page, embedded.
class PrintCenterModule final : public FeatureModule
{
public:
    // `hardware` and `receipt` are installed before this module; the layout
    // shown is `printer`'s; the journal's reprints are kept from printing twice
    // by `ledger`. All outlive the module.
    PrintCenterModule(const HardwareModule &hardware, const ReceiptModule &receipt,
                      ThermalPrinterService &printer, PrintLedger &ledger);

    QString name() const override { return QStringLiteral("printcenter"); }
    void install(FeatureRegistry &registry) override;

private:
    const HardwareModule &m_hardware;
    const ReceiptModule &m_receipt;
    ThermalPrinterService &m_printer;
    PrintLedger &m_ledger;
};
