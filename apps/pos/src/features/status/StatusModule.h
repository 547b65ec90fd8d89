#pragma once

#include "features/module/FeatureModule.h"

class SocketStatusNotifier;

// The status screen at "/settings/status" and its row in the settings hub.
class StatusModule final : public FeatureModule
{
public:
    // The screen's realtime row follows `socket`, which outlives the module.
    explicit StatusModule(SocketStatusNotifier &socket)
        : m_socket(socket)
    {
    }
    QString name() const override { return QStringLiteral("status"); }
    void install(FeatureRegistry &registry) override;

private:
    SocketStatusNotifier &m_socket;
};
