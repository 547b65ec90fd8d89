#pragma once

#include "features/module/FeatureModule.h"

#include <functional>
#include <memory>

namespace velmora::platform {
class ConnectivityWatcher;
}
namespace velmora::platform {
class UpdateNotifier;
}

namespace velmora::pos {

class AppRouter;
class AuthService;
class BackgroundPictures;
class HardwareConfigService;
class LoginCardReaders;
class LoginUpdateSource;
class NfcEnrollmentStore;
class NfcService;
class SettingsService;
class NotifierUpdateSource;
class UsbCardReaderService;

// What the sign-in pages use; all of it outlives the pages. The holders
// behind functions are made when the first sign-in page asks for them.
struct AuthServices
{
    AuthService &auth;
    AppRouter &router;
    // The sign-in screens' custom background.
    BackgroundPictures &backgrounds;
    NfcService &nfc;
    UsbCardReaderService &usbCards;
    // The staff cards linked on this terminal.
    NfcEnrollmentStore &cards;
    std::function<velmora::platform::UpdateNotifier &()> updates;
    std::function<velmora::platform::ConnectivityWatcher &()> connectivity;
    std::function<HardwareConfigService &()> hardware;
    // The language and the sign-in background.
    std::function<SettingsService &()> settings;
};

// What every sign-in page shares: the program's card readers (NFC, the USB
// reader, the PIN linked to a card) and the update check, the latter made with
// the first sign-in page. The auth module keeps it while the pages can exist.
class AuthScreenSources
{
public:
    explicit AuthScreenSources(const AuthServices &services);
    ~AuthScreenSources();
    AuthScreenSources(const AuthScreenSources &) = delete;
    AuthScreenSources &operator=(const AuthScreenSources &) = delete;

    LoginCardReaders &cards() { return *m_cards; }
    LoginUpdateSource &updates();

private:
    std::function<velmora::platform::UpdateNotifier &()> m_updateNotifier;
    std::unique_ptr<LoginCardReaders> m_cards;
    std::unique_ptr<NotifierUpdateSource> m_updates;
};

// The device set-up and staff sign-in screens on their routes ("/setup/brand",
// "/setup/email", "/login"), wired to the program's sign-in service, the
// shared sources and connectivity.
class AuthModule final : public FeatureModule
{
public:
    explicit AuthModule(AuthServices services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("auth"); }
    void install(FeatureRegistry &registry) override;

private:
    AuthServices m_services;
};

} // namespace velmora::pos
