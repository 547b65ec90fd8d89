#pragma once

#include "features/module/FeatureModule.h"

#include <memory>

class BackgroundPictures;
class LoginCardReaders;
class LoginUpdateSource;
class NotifierUpdateSource;

// What every sign-in page shares: the program's card readers (NFC, the USB
// reader, the PIN linked to a card) and the update check, the latter made with
// the first sign-in page. The auth module keeps it while the pages can exist.
class AuthScreenSources
{
public:
    AuthScreenSources();
    ~AuthScreenSources();
    AuthScreenSources(const AuthScreenSources &) = delete;
    AuthScreenSources &operator=(const AuthScreenSources &) = delete;

    LoginCardReaders &cards() { return *m_cards; }
    LoginUpdateSource &updates();

private:
    std::unique_ptr<LoginCardReaders> m_cards;
    std::unique_ptr<NotifierUpdateSource> m_updates;
};

// The device set-up and staff sign-in screens on their routes ("/setup/brand",
// "/setup/email", "/login"), wired to the program's sign-in service, the
// shared sources and connectivity.
class AuthModule final : public FeatureModule
{
public:
    // The screens' custom background comes through `backgrounds`.
    explicit AuthModule(BackgroundPictures &backgrounds)
        : m_backgrounds(backgrounds)
    {
    }
    QString name() const override { return QStringLiteral("auth"); }
    void install(FeatureRegistry &registry) override;

private:
    BackgroundPictures &m_backgrounds;
};
