#pragma once

#include "features/module/FeatureModule.h"

class SupportLauncher;

// The support screen at "/settings/support" and its row in the settings hub.
class SupportModule final : public FeatureModule
{
public:
    // The screen starts the remote-support tools through `launcher`.
    explicit SupportModule(SupportLauncher &launcher)
        : m_launcher(launcher)
    {
    }
    QString name() const override { return QStringLiteral("support"); }
    void install(FeatureRegistry &registry) override;

private:
    SupportLauncher &m_launcher;
};
