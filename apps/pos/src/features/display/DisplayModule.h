#pragma once

#include "features/module/FeatureModule.h"

class DisplayInterface;

// The window mode and interface scale screen at "/settings/main-screen/appearance"
// and its row in the settings hub.
class DisplayModule final : public FeatureModule
{
public:
    explicit DisplayModule(DisplayInterface &display)
        : m_display(display)
    {
    }
    QString name() const override { return QStringLiteral("display"); }
    void install(FeatureRegistry &registry) override;

private:
    DisplayInterface &m_display;
};
