#pragma once

#include "features/auth/LoginDevices.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::platform {
class ConnectivityWatcher;
}

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace velmora::pos {

class AuthService;
class BackgroundPictures;
class HardwareConfigService;
class HeroPicture;
class SettingsService;
class LoginBottomInfo;
class SmallSpinner;
class WifiIndicator;

// What the staff sign-in screen works with besides the sign-in service.
struct LoginScreenDeps
{
    LoginCardReaders *cards = nullptr;    // none: no card sign-in
    LoginUpdateSource *updates = nullptr; // none: no banner, no manual check
    velmora::platform::ConnectivityWatcher *connectivity = nullptr; // none: counted as online
    HardwareConfigService *hardware = nullptr; // its terminal name; none: the device's name
    std::function<bool(const QUrl &)> openUrl; // opens an address in the default browser
    // Shown while the hardware settings name no terminal; empty: a default text.
    QString deviceName;
    int attemptDelayMs = 150;
};

// The staff sign-in screen ("/login"): a four-digit PIN on the pad, or a staff
// card on the NFC or USB reader, signs in online when there is a connection
// and offline otherwise (or when the server could not be reached).
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    // The custom background is read and loaded through `backgrounds`; the
    // chosen background and the language are kept in `settings`. Both outlive it.
    LoginScreen(AuthService &auth, BackgroundPictures &backgrounds, SettingsService &settings,
                LoginScreenDeps deps, Navigate navigate, QWidget *parent = nullptr);
    ~LoginScreen() override;

    QString typedPin() const { return m_pin; }
    bool nfcAvailable() const { return m_nfcAvailable; }
    HeroPicture *hero() const { return m_hero; }
    LoginBottomInfo *bottomInfo() const { return m_bottom; }
    WifiIndicator *wifiIndicator() const { return m_wifi; }
    QWidget *updateBanner() const { return m_banner; }
    QPushButton *digitKey(int digit) const { return m_digitKeys[digit]; }
    QPushButton *backspaceKey() const { return m_backspace; }
    QPushButton *clearKey() const { return m_clear; }
    QToolButton *menuButton() const { return m_menuButton; }
    QPushButton *supportChip() const { return m_support; }

    void appendDigit(QChar digit);
    void backspace();
    void clearPin();
    // The one sign-in attempt: the typed PIN, or the PIN linked to a card.
    void tryLogin(std::optional<QString> nfcUid = std::nullopt);
    // The restaurant change with its confirmation.
    void confirmChangeBrand();
    void showAbout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startNfcListener();
    void signIn(const QString &pin);
    void startUsbCardListener();
    void refresh();
    void refreshDots();
    void refreshBanner();
    void retranslate();
    bool isOnline() const;
    QString venueName() const;
    QString terminalName() const;
    void download();

    AuthService &m_auth;
    BackgroundPictures &m_backgrounds;
    SettingsService &m_settings;
    LoginScreenDeps m_deps;
    Navigate m_navigate;

    QString m_pin;
    bool m_nfcAvailable = false;
    std::optional<quint64> m_usbListener;
    std::optional<QString> m_customBackground;
    bool m_closed = false;

    HeroPicture *m_hero = nullptr;
    LoginBottomInfo *m_bottom = nullptr;
    WifiIndicator *m_wifi = nullptr;
    QPushButton *m_support = nullptr;
    QToolButton *m_menuButton = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QLabel *m_bannerLine = nullptr;
    QPushButton *m_bannerButton = nullptr;
    QLabel *m_header = nullptr;
    QList<QWidget *> m_dots;
    QPushButton *m_digitKeys[10] = {};
    QPushButton *m_backspace = nullptr;
    QPushButton *m_clear = nullptr;
    SmallSpinner *m_spinner = nullptr;
    QTimer *m_attemptTimer = nullptr;
};

} // namespace velmora::pos
