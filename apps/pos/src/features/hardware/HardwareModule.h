#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class AppSecureStorage;
class PrintConfigSync;
class PrintSetupSaver;
class QWidget;
class ThermalPrinterService;

// The terminal's device settings: the hardware screen ("/settings/hardware")
// and the print routing screen ("/settings/print-routing"), each with its entry
// in the settings hub. Once installed, it also makes both screens for other
// modules' pages (the print centre's tabs).
class HardwareModule final : public FeatureModule
{
public:
    // The routing screen's categories come from `sellingData`; the print
    // setup is saved in `storage`; the printer settings reach `printer`. Both
    // outlive the module.
    HardwareModule(SellingDataSource sellingData, AppSecureStorage &storage,
                   ThermalPrinterService &printer)
        : m_sellingData(std::move(sellingData))
        , m_storage(storage)
        , m_printer(printer)
    {
    }
    QString name() const override { return QStringLiteral("hardware"); }
    void install(FeatureRegistry &registry) override;

    QWidget *hardwareScreen(bool embedded) const;
    QWidget *routingScreen(bool embedded) const;

private:
    SellingDataSource m_sellingData;
    AppSecureStorage &m_storage;
    ThermalPrinterService &m_printer;
    PrintSetupSaver *m_saver = nullptr;
    PrintConfigSync *m_configSync = nullptr;
};
