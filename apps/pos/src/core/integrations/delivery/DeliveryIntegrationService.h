#pragma once

#include "core/integrations/delivery/DeliveryIntegration.h"
#include "platform/result/Result.h"

#include <QMap>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// Every platform's settings as the list screen shows them: those read, and the
// text of the first failure when any read failed.
struct DeliveryProvidersLoad
{
    QMap<DeliveryProvider, DeliveryIntegrationConfig> settings;
    std::optional<QString> error;
};

// A connection test and the settings read after it (they carry the test's time
// and outcome). A failed test reads nothing: `read` then holds the test's
// failure.
struct DeliveryTestOutcome
{
    velmora::platform::Result<DeliveryTestResult> tested;
    velmora::platform::Result<DeliveryIntegrationConfig> read;
};

// The terminal's client of the back end's delivery platform settings: read
// and store one platform's settings, test its connection, show and renew the
// restaurant's public menu link. Holds no state and stores nothing.
//
// Writes, tests and the renewal are the owners' (owner, admin, super admin):
// for anyone else they are refused before anything is sent. A key or secret
// that cannot be sent (more than 256 characters, blanks, control characters)
// or a venue id over 100 characters is refused before sending too. A failure's
// text never carries what was typed.
class DeliveryIntegrationService
{
public:
    // Whether the signed-in staff member may change the integrations.
    using MayManage = std::function<bool()>;

    DeliveryIntegrationService(velmora::platform::ApiClient &api, MayManage mayManage);

    QCoro::Task<velmora::platform::Result<DeliveryIntegrationConfig>>
    get(DeliveryProvider provider);
    QCoro::Task<velmora::platform::Result<DeliveryIntegrationConfig>>
    update(DeliveryProvider provider, DeliveryIntegrationUpdate values);
    QCoro::Task<velmora::platform::Result<DeliveryTestResult>> test(DeliveryProvider provider);
    // The settings of every platform, asked at once and awaited in the order of
    // deliveryProviders().
    QCoro::Task<DeliveryProvidersLoad> getAll();
    // The test, then, when it was answered, the reading that shows its outcome.
    QCoro::Task<DeliveryTestOutcome> testThenRead(DeliveryProvider provider);
    QCoro::Task<velmora::platform::Result<QString>> menuLink();
    QCoro::Task<velmora::platform::Result<QString>> rotateMenuLink();

private:
    std::optional<velmora::platform::Failure> refusal() const;

    velmora::platform::ApiClient &m_api;
    MayManage m_mayManage;
};

} // namespace velmora::pos
