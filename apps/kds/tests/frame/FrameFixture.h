/*
 * Gives the sign-in and frame tests canned server answers, a stored session on request and a timer
 * that runs only when told to. SetUp registers the answers, and a test may register its own for
 * the same method and path later. Timers made through manualTimers() write to one shared log,
 * where the test reads the delay and fires the wait. The store helpers matter only once
 * bootstrap() reads them: atEmailStep() runs it itself, storeSession() leaves it to the caller.
 */
#pragma once

#include "fixtures/KdsServicesFixture.h"

#include "core/auth/AuthService.h"
#include "platform/storage/SecureStoreKeys.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"
#include "ui/widgets/OneShotTimer.h"

#include <QJsonObject>

#include <functional>
#include <memory>

// A brand-check wait the test fires by hand; the record outlives the screen.
struct ManualTimerLog
{
    int starts = 0;
    // Counts each call, also when no wait was pending.
    int cancels = 0;
    std::chrono::milliseconds lastDelay{0};
    // Empty when no wait is running; isPending() reads just this.
    std::function<void()> pending;

    void fire()
    {
        // Emptied before the call, so a callback that starts the timer again keeps its new wait.
        const std::function<void()> run = std::exchange(pending, {});
        ASSERT_TRUE(run) << "no wait is pending";
        run();
    }
};

// Records a wait instead of running it. The log is shared, so its counts can still be read after
// the screen has destroyed its timer.
class ManualTimer final : public velmora::kds::OneShotTimer
{
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerLog> log)
        : m_log(std::move(log))
    {
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        ++m_log->starts;
        m_log->lastDelay = delay;
        // A second start replaces the first wait, so at most one callback is held per log.
        m_log->pending = std::move(onTimeout);
    }
    void cancel() override
    {
        ++m_log->cancels;
        m_log->pending = {};
    }
    bool isPending() const override { return bool(m_log->pending); }

private:
    std::shared_ptr<ManualTimerLog> m_log;
};

// The display's services over a FakeBackend that knows the demo brand, with the
// display's theme on the widgets.
class FrameTest : public KdsServicesTest
{
protected:
    void SetUp() override
    {
        KdsServicesTest::SetUp();
        velmora::uikit::applyThemeToApplication(velmora::kds::AppTheme::dark());
        // Answers by slug: "velmora-demo" gets 200 with the name "Demo", while "nowhere" gets 404.
        backend.on("GET", path("/public/brands/check"), [](const RecordedRequest &request) {
            if (request.query.queryItemValue("slug") == "velmora-demo")
                return FakeResponse::json(200,
                                          QJsonObject{{"data", QJsonObject{{"name", "Demo"}}}});
            return FakeResponse::json(404, QJsonObject{{"message", "not found"}});
        });
        // Accepts whatever credentials are sent; a test of a refusal has to replace this answer.
        backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer()));
        backend.onJson("POST", path("/auth/logout"), 200, QJsonObject{});
        backend.onJson("GET", path("/menu/kitchens"), 200,
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "kitchen"}}}}});
        backend.onJson("GET", path("/orders"), 200,
                       QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    }

    static QJsonObject loginAnswer()
    {
        return {{"data",
                 QJsonObject{{"tokens", QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}},
                             {"user", QJsonObject{{"id", "u1"}, {"fullName", "Aşpaz"}}},
                             {"tenant", QJsonObject{{"id", "t1"}, {"name", "Demo Bistro"}}}}}};
    }

    velmora::kds::AuthService &auth() { return services->auth(); }

    // The store a finished sign-in leaves.
    void storeSession()
    {
        namespace keys = velmora::platform::SecureStoreKeys;
        store(keys::kBrandSlug, "velmora-demo");
        store(keys::kTenantName, "Demo Bistro");
        store(keys::kTenantId, "t1");
        store(keys::kUserId, "u1");
        store(keys::kUserName, "Aşpaz");
        store(keys::kRefreshToken, "r1");
        store(keys::kAccessToken, "a1");
    }
    // The e-mail step, as after a brand check.
    void atEmailStep()
    {
        // No tokens or user are stored, so bootstrap() gets as far as the e-mail stage and no
        // further.
        store(velmora::platform::SecureStoreKeys::kBrandSlug, "velmora-demo");
        store(velmora::platform::SecureStoreKeys::kTenantName, "Demo Bistro");
        waitOrThrow(auth().bootstrap());
        ASSERT_EQ(auth().state().stage, velmora::kds::AuthStage::email);
    }

    velmora::kds::OneShotTimerFactory manualTimers()
    {
        // Holds the log by value, so the factory stays usable without the fixture; each call makes
        // a new timer on the same log.
        return [log = timers] { return std::make_unique<ManualTimer>(log); };
    }

    std::shared_ptr<ManualTimerLog> timers = std::make_shared<ManualTimerLog>();
};
