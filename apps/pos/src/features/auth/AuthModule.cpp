#include "features/auth/AuthModule.h"

#include "core/i18n/LanguageCase.h"
#include "core/auth/AuthService.h"
#include "core/hardware/nfc/CardSignIn.h"
#include "core/connectivity/Connectivity.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/router/AppRouter.h"
#include "core/update/UpdateNotifier.h"
#include "features/auth/BrandSetupScreen.h"
#include "features/auth/EmailSetupScreen.h"
#include "features/auth/LoginScreen.h"
#include "features/auth/NotifierUpdateSource.h"
#include "features/module/FeatureRegistry.h"

#include <QLoggingCategory>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcAuthScreens)

namespace {

// The sign-in screen's card readers: the NFC reader, the USB reader's typed
// card numbers and the PIN linked to a card.
class ProgramCardReaders : public LoginCardReaders
{
public:
    QCoro::Task<bool> nfcAvailable() override
    {
        co_return co_await NfcService::instance().isAvailable();
    }

    void startNfc(QObject *context, std::function<void(const QString &uid)> onCard) override
    {
        NfcEventStream *stream = NfcService::instance().startPolling();
        QObject::connect(stream, &NfcEventStream::cardEvent, context,
                         [onCard](const NfcEvent &event) {
                             if (event.card)
                                 onCard(upperAscii(event.card->uid));
                         });
    }

    void stopNfc() override { NfcService::instance().stopPolling(); }

    quint64 addUsbListener(std::function<void(const QString &uid)> listener) override
    {
        return UsbCardReaderService::instance().addListener(std::move(listener));
    }

    void removeUsbListener(quint64 id) override
    {
        UsbCardReaderService::instance().removeListener(id);
    }

    QCoro::Task<Result<>> signInWithCard(AuthService &auth, QString uid, bool online) override
    {
        co_return co_await ::signInWithCard(auth, NfcEnrollmentStore::instance(), uid, online);
    }
};

void navigate(const QString &location)
{
    AppRouter::instance().go(location);
}

} // namespace

AuthScreenSources::AuthScreenSources()
    : m_cards(std::make_unique<ProgramCardReaders>())
{
}

AuthScreenSources::~AuthScreenSources() = default;

LoginUpdateSource &AuthScreenSources::updates()
{
    // The update check starts with the first sign-in page, not before.
    if (!m_updates)
        m_updates = std::make_unique<NotifierUpdateSource>(updateProvider());
    return *m_updates;
}

void AuthModule::install(FeatureRegistry &registry)
{
    AuthScreenSources &sources = registry.keep<AuthScreenSources>();
    BackgroundPictures &backgrounds = m_backgrounds;
    registry.addPage(
            QStringLiteral("setup_brand"), [&backgrounds](const RouteMatch &) -> QWidget * {
                return new BrandSetupScreen(AuthService::instance(), backgrounds, navigate);
            });
    registry.addPage(
            QStringLiteral("setup_email"), [&backgrounds](const RouteMatch &) -> QWidget * {
                return new EmailSetupScreen(AuthService::instance(), backgrounds, navigate);
            });
    registry.addPage(
            QStringLiteral("login"), [&sources, &backgrounds](const RouteMatch &) -> QWidget * {
                LoginScreenDeps deps;
                deps.cards = &sources.cards();
                deps.updates = &sources.updates();
                deps.connectivity = &connectivityProvider();
                deps.hardware = &hardwareConfigProvider();
                deps.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
                return new LoginScreen(AuthService::instance(), backgrounds, std::move(deps),
                                       navigate);
            });
}
