#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class PrintConfigSync;
class PrintSetupSaver;
class QWidget;

// The terminal's device settings: the hardware screen ("/settings/hardware")
// and the print routing screen ("/settings/print-routing"), each with its entry
// in the settings hub. Once installed, it also makes both screens for other
// modules' pages (the print centre's tabs).
class HardwareModule final : public FeatureModule
{
public:
    // The routing screen's categories come from `sellingData`.
    explicit HardwareModule(SellingDataSource sellingData)
        : m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("hardware"); }
    void install(FeatureRegistry &registry) override;

    QWidget *hardwareScreen(bool embedded) const;
    QWidget *routingScreen(bool embedded) const;

private:
    SellingDataSource m_sellingData;
    PrintSetupSaver *m_saver = nullptr;
    PrintConfigSync *m_configSync = nullptr;
};
