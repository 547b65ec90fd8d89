#pragma once

#include "features/module/FeatureModule.h"

class HardwareModule;
class PrintLedger;

// The print centre ("/settings/print-center"): its first three tabs are the
// hardware module's two screens and the receipt page, embedded.
class PrintCenterModule final : public FeatureModule
{
public:
    // `hardware` is installed before this module; the journal's reprints are
    // kept from printing twice by `ledger`, which outlives the module.
    PrintCenterModule(const HardwareModule &hardware, PrintLedger &ledger);

    QString name() const override { return QStringLiteral("printcenter"); }
    void install(FeatureRegistry &registry) override;

private:
    const HardwareModule &m_hardware;
    PrintLedger &m_ledger;
};
