/*
 * Registers the two set-up pages and the staff sign-in page with the feature registry and hands
 * each new page the services it works with. Installing creates one shared AuthScreenSources in the
 * registry; the page builders run later and hold references to it and to the module's own
 * services, so both must outlive the registered builders. The sign-in page reaches its card
 * readers through an adapter that puts the NFC reader, the USB reader and the store of linked
 * cards behind one interface.
 */
#include "features/auth/AuthModule.h"

#include "core/device/DeviceName.h"
#include "platform/i18n/LanguageCase.h"
#include "core/auth/AuthService.h"
#include "core/hardware/nfc/CardSignIn.h"
#include "platform/connectivity/Connectivity.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/router/AppRouter.h"
#include "platform/update/UpdateNotifier.h"
#include "features/auth/BrandSetupScreen.h"
#include "features/auth/EmailSetupScreen.h"
#include "features/auth/LoginScreen.h"
#include "features/auth/NotifierUpdateSource.h"
#include "features/module/FeatureRegistry.h"

#include <QLoggingCategory>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcAuthScreens)

namespace {

// The sign-in screen's card readers: the NFC reader, the USB reader's typed
// card numbers and the PIN linked to a card.
class ProgramCardReaders : public LoginCardReaders
{
public:
    ProgramCardReaders(NfcService &nfc, UsbCardReaderService &usb, NfcEnrollmentStore &cards)
        : m_nfc(nfc)
        , m_usb(usb)
        , m_cards(cards)
    {
    }

    QCoro::Task<bool> nfcAvailable() override { co_return co_await m_nfc.isAvailable(); }

    void startNfc(QObject *context, std::function<void(const QString &uid)> onCard) override
    {
        NfcEventStream *stream = m_nfc.startPolling();
        // The connection is bound to `context`, so Qt drops it when that object is destroyed and
        // `onCard` is not called for a screen that is gone. Events that carry no card are skipped,
        // and the uid is put in upper case before it is passed on.
        QObject::connect(stream, &NfcEventStream::cardEvent, context,
                         [onCard](const NfcEvent &event) {
                             if (event.card)
                                 onCard(upperAscii(event.card->uid));
                         });
    }

    void stopNfc() override { m_nfc.stopPolling(); }

    quint64 addUsbListener(std::function<void(const QString &uid)> listener) override
    {
        return m_usb.addListener(std::move(listener));
    }

    void removeUsbListener(quint64 id) override { m_usb.removeListener(id); }

    QCoro::Task<Result<>> signInWithCard(AuthService &auth, QString uid, bool online) override
    {
        // The qualified name is needed: inside this class a plain signInWithCard would find this
        // method instead of the free function. `uid` is taken by value so that the coroutine holds
        // its own copy while it waits, but `auth` is a reference and must live until the task
        // ends.
        co_return co_await velmora::pos::signInWithCard(auth, m_cards, uid, online);
    }

private:
    NfcService &m_nfc;
    UsbCardReaderService &m_usb;
    NfcEnrollmentStore &m_cards;
};

} // namespace

AuthScreenSources::AuthScreenSources(const AuthServices &services)
    : m_updateNotifier(services.updates)
    , m_cards(std::make_unique<ProgramCardReaders>(services.nfc, services.usbCards, services.cards))
{
}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and deleting them needs the full types.
AuthScreenSources::~AuthScreenSources() = default;

// Makes the source on the first call and returns the same object afterwards, so a sign-in page
// that is opened again shares it with the one before.
LoginUpdateSource &AuthScreenSources::updates()
{
    // The update check starts with the first sign-in page, not before.
    if (!m_updates)
        m_updates = std::make_unique<NotifierUpdateSource>(m_updateNotifier());
    return *m_updates;
}

void AuthModule::install(FeatureRegistry &registry)
{
    // The lambdas below capture this reference, which names the module's member and not a local,
    // so it stays valid after install returns.
    const AuthServices &services = m_services;
    AuthScreenSources &sources = registry.keep<AuthScreenSources>(services);
    AppRouter &router = services.router;
    const auto navigate = [&router](const QString &location) { router.go(location); };
    registry.addPage(QStringLiteral("setup_brand"),
                     [&services, navigate](const RouteMatch &) -> QWidget * {
                         return new BrandSetupScreen(services.auth, services.backgrounds,
                                                     services.settings(), navigate);
                     });
    registry.addPage(QStringLiteral("setup_email"),
                     [&services, navigate](const RouteMatch &) -> QWidget * {
                         return new EmailSetupScreen(services.auth, services.backgrounds,
                                                     services.settings(), navigate);
                     });
    // The computer keeps its name while the program runs.
    const QString deviceName = thisDeviceName();
    registry.addPage(QStringLiteral("login"),
                     [&services, &sources, navigate, deviceName](const RouteMatch &) -> QWidget * {
                         // The holders behind functions are called in here, not in install, so
                         // that they are not asked for until a sign-in page is really built.
                         LoginScreenDeps deps;
                         deps.cards = &sources.cards();
                         deps.updates = &sources.updates();
                         deps.connectivity = &services.connectivity();
                         deps.hardware = &services.hardware();
                         deps.deviceName = deviceName;
                         deps.openUrl = [](const QUrl &url) {
                             return QDesktopServices::openUrl(url);
                         };
                         return new LoginScreen(services.auth, services.backgrounds,
                                                services.settings(), std::move(deps), navigate);
                     });
}

} // namespace velmora::pos
