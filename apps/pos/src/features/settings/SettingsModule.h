#pragma once

#include "features/module/FeatureModule.h"

#include <functional>
#include <utility>

class AutoAcceptNotifier;

// The owner's settings hub at "/settings", with the end-of-day dialog.
class SettingsModule final : public FeatureModule
{
public:
    // The general settings show the auto-accept switches `autoAccept` gives
    // (made, and their load started, when the screen first opens).
    explicit SettingsModule(std::function<AutoAcceptNotifier &()> autoAccept)
        : m_autoAccept(std::move(autoAccept))
    {
    }
    QString name() const override { return QStringLiteral("settings"); }
    void install(FeatureRegistry &registry) override;

private:
    std::function<AutoAcceptNotifier &()> m_autoAccept;
};
