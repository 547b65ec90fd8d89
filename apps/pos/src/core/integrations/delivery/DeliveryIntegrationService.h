#pragma once

#include "core/integrations/delivery/DeliveryIntegration.h"
#include "core/result/Result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiClient;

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

    DeliveryIntegrationService(ApiClient &api, MayManage mayManage);

    static DeliveryIntegrationService &instance();

    QCoro::Task<Result<DeliveryIntegrationConfig>> get(DeliveryProvider provider);
    QCoro::Task<Result<DeliveryIntegrationConfig>> update(DeliveryProvider provider,
                                                          DeliveryIntegrationUpdate values);
    QCoro::Task<Result<DeliveryTestResult>> test(DeliveryProvider provider);
    QCoro::Task<Result<QString>> menuLink();
    QCoro::Task<Result<QString>> rotateMenuLink();

private:
    std::optional<Failure> refusal() const;

    ApiClient &m_api;
    MayManage m_mayManage;
};
