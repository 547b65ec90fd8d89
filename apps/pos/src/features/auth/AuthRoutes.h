#pragma once

#include <memory>

class LoginCardReaders;
class LoginUpdateSource;
class NotifierUpdateSource;

// What every sign-in page shares: the program's card readers (NFC, the USB
// reader, the PIN linked to a card) and the update check, the latter made with
// the first sign-in page. `main` keeps it while the pages can exist.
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

// Puts the device set-up and staff sign-in screens on their routes
// ("/setup/brand", "/setup/email", "/login"), wired to the program's sign-in
// service, `sources` and connectivity.
void registerAuthScreens(AuthScreenSources &sources);
