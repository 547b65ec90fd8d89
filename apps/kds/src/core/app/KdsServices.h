#pragma once

#include "core/models/KdsOrder.h"

#include <QString>

#include <chrono>
#include <memory>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class SecureStoreBackend;
}
namespace velmora::platform {
class ToneOutput;
}
namespace velmora::platform {
class TranslationsProvider;
}

namespace velmora::kds {

class AudioAlert;
class AuthService;
class BoardRun;
class KdsController;
class KdsUpdateScheduler;
class OrdersRepository;
class RealtimeService;
class StopListService;

// The owner of every single-instance service of the kitchen display; one per
// program (tests make their own). While it lives it is the current one, and
// the shared libraries reach its problem log and texts through it. The
// display's secrets are in its own secure-store service ("velmora_kds")
// without a backup file, apart from the terminal's.
class KdsServices
{
public:
    static inline const QString kSecureStoreService = QStringLiteral("velmora_kds");

    struct Options
    {
        // None: the program's API base (VELMORA_SERVER_URL or the built-in one).
        QString apiBase;
        // None: the operating system's store.
        std::unique_ptr<velmora::platform::SecureStoreBackend> secureStore;
        Clock clock = systemClock();
        std::chrono::milliseconds bootstrapLimit{4000};
        // None: the program's realtime origin (kRealtimeUrl).
        QString realtimeOrigin;
    };

    KdsServices();
    explicit KdsServices(Options options);
    ~KdsServices();
    KdsServices(const KdsServices &) = delete;
    KdsServices &operator=(const KdsServices &) = delete;

    static KdsServices &current();

    velmora::platform::AppSecureStorage &secureStorage() { return *m_storage; }
    velmora::platform::DiagnosticsLog &diagnostics() { return *m_log; }
    velmora::platform::ApiClient &apiClient() { return *m_api; }
    AuthService &auth() { return *m_auth; }
    OrdersRepository &orders() { return *m_orders; }
    RealtimeService &realtime() { return *m_realtime; }
    AudioAlert &audio() { return *m_audio; }
    KdsController &controller() { return *m_controller; }
    StopListService &stopList() { return *m_stopList; }
    // The self-update, driven by the board.
    KdsUpdateScheduler &updates() { return *m_updates; }
    const Clock &clock() const { return m_clock; }

private:
    Clock m_clock;
    std::unique_ptr<velmora::platform::AppSecureStorage> m_storage;
    std::unique_ptr<velmora::platform::DiagnosticsLog> m_log;
    std::unique_ptr<velmora::platform::TranslationsProvider> m_texts;
    std::unique_ptr<velmora::platform::ApiClient> m_api;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<OrdersRepository> m_orders;
    std::unique_ptr<RealtimeService> m_realtime;
    std::unique_ptr<velmora::platform::ToneOutput> m_tones;
    std::unique_ptr<AudioAlert> m_audio;
    std::unique_ptr<KdsController> m_controller;
    std::unique_ptr<BoardRun> m_boardRun;
    std::unique_ptr<StopListService> m_stopList;
    std::unique_ptr<KdsUpdateScheduler> m_updates;
};

} // namespace velmora::kds
