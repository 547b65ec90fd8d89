/*
 * Builds the display's services in the order they depend on each other, and takes them down again.
 * The instance makes itself current first, because the log and text accessors handed to the shared
 * libraries go through current(). Storage feeds the API client, which feeds sign-in, orders and
 * realtime; the controller joins those with the audio alert, and BoardRun starts and stops it as
 * the sign-in changes. Many of these links are plain references or raw pointers, so the order
 * matters both ways.
 */
#include "core/app/KdsServices.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "core/api/KdsApiAddress.h"
#include "core/auth/AuthService.h"
#include "core/board/AudioAlert.h"
#include "core/board/BoardRun.h"
#include "core/board/KdsController.h"
#include "core/update/KdsUpdateScheduler.h"
#include "core/update/KdsUpdateService.h"
#include "platform/realtime/AlertTones.h"
#include "core/realtime/RealtimeService.h"
#include "platform/realtime/ToneOutput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrdersRepository.h"
#include "core/stoplist/StopListService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/async/Detached.h"
#include "platform/support/DiagnosticsLog.h"

#include <stdexcept>

using namespace velmora::platform;

namespace velmora::kds {

namespace {

KdsServices *g_current = nullptr;

DiagnosticsLog &currentLog()
{
    return KdsServices::current().diagnostics();
}

} // namespace

KdsServices::KdsServices()
    : KdsServices(Options{})
{
}

KdsServices::KdsServices(Options options)
    : m_clock(std::move(options.clock))
{
    // Checked before any service is built, so the living instance stays the current one.
    if (g_current)
        throw std::logic_error("a second KdsServices while one lives");
    g_current = this;
    m_storage = std::make_unique<AppSecureStorage>(kSecureStoreService,
                                                   std::move(options.secureStore), nullptr);
    m_log = std::make_unique<DiagnosticsLog>(*m_storage);
    m_texts = std::make_unique<TranslationsProvider>(QStringLiteral("az"));
    // Both accessors are in place before the services below are built, so code they run can
    // already log and translate.
    DiagnosticsLog::setProgramAccess(&currentLog);
    setTranslationsAccess(
            []() -> TranslationsProvider & { return *KdsServices::current().m_texts; });
    m_api = std::make_unique<ApiClient>(options.apiBase.isEmpty() ? kApiBaseUrl() : options.apiBase,
                                        *m_storage);
    m_auth = std::make_unique<AuthService>(*m_api, *m_storage, options.bootstrapLimit);
    m_orders = std::make_unique<OrdersRepository>(*m_api, m_clock);
    // The refresh callback keeps this raw pointer, so m_realtime has to go before m_api in the
    // destructor.
    ApiClient *api = m_api.get();
    m_realtime = std::make_unique<RealtimeService>(RealtimeService::Environment{
            .origin = options.realtimeOrigin.isEmpty() ? kRealtimeUrl() : options.realtimeOrigin,
            .storage = m_storage.get(),
            .refresh = [api](QString refreshToken) { return api->sharedRefresh(refreshToken); },
            .clock = m_clock});
    m_tones = std::make_unique<ToneOutput>();
    m_audio = std::make_unique<AudioAlert>(
            [tones = m_tones.get()] { tones->play(AlertTones::Tone::order); });
    m_controller =
            std::make_unique<KdsController>(*m_auth, *m_orders, *m_realtime, *m_audio, m_clock);
    // The board runs while someone is signed in.
    KdsController *controller = m_controller.get();
    m_boardRun = std::make_unique<BoardRun>(
            *m_auth, [controller] { startDetached(controller->start(), "kitchen board start"); },
            [controller] { controller->stop(); });
    m_stopList = std::make_unique<StopListService>(*m_api);
    m_updates = std::make_unique<KdsUpdateScheduler>(std::make_unique<KdsUpdateService>(), m_clock);
}

KdsServices::~KdsServices()
{
    // Users go before what they use: m_boardRun's callbacks hold the controller's raw pointer, and
    // m_audio's holds that of m_tones. The accessors are cleared before the texts and the log they
    // lead to are deleted, and g_current goes last, so current() still answers during the
    // teardown.
    m_stopList.reset();
    m_updates.reset();
    m_boardRun.reset();
    m_controller.reset();
    m_audio.reset();
    m_tones.reset();
    m_realtime.reset();
    m_orders.reset();
    m_auth.reset();
    m_api.reset();
    DiagnosticsLog::setProgramAccess(nullptr);
    setTranslationsAccess(nullptr);
    m_texts.reset();
    m_log.reset();
    m_storage.reset();
    g_current = nullptr;
}

KdsServices &KdsServices::current()
{
    if (!g_current)
        throw std::logic_error("no KdsServices lives");
    return *g_current;
}

} // namespace velmora::kds
