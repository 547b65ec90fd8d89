#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::pos {

class AppRouter;
class AuthService;
class NfcEnrollmentStore;
class StaffListNotifier;
class StaffRepository;
class UsbCardReaderService;

// The staff accounts screen at "/settings/staff" and its row in the settings hub.
class StaffModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module's pages.
    struct Services
    {
        // Made and first loaded when the screen first opens.
        std::function<StaffListNotifier &()> staff;
        StaffRepository &repository;
        NfcEnrollmentStore &cards;
        // The USB reader a card to link is read on.
        UsbCardReaderService &cardReader;
        // The writer's role decides which roles it may give.
        AuthService &auth;
        AppRouter &router;
    };
    explicit StaffModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("staff"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
