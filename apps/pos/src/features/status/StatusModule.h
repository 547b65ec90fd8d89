#pragma once

#include "features/module/FeatureModule.h"

class LanSyncServiceInterface;
class SocketStatusNotifier;

// The status screen at "/settings/status" and its row in the settings hub.
class StatusModule final : public FeatureModule
{
public:
    // The screen's realtime row follows `socket`, its network row `lan`;
    // both outlive the module.
    StatusModule(SocketStatusNotifier &socket, LanSyncServiceInterface &lan)
        : m_socket(socket)
        , m_lan(lan)
    {
    }
    QString name() const override { return QStringLiteral("status"); }
    void install(FeatureRegistry &registry) override;

private:
    SocketStatusNotifier &m_socket;
    LanSyncServiceInterface &m_lan;
};
