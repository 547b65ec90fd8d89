/*
 * Carries the delivery platforms' settings, connection tests and the menu link between the
 * terminal and the back end. Calls that change something or run a test ask refusal first and send
 * nothing when the role may not; plain reads skip that check. Replies are unwrapped and parsed
 * inside each call's try, so request errors and unreadable answers both come back as a Failure
 * with a friendly message. getAll and testThenRead are built from the single calls and add no
 * requests of their own. The service must outlive its running tasks, which use its members after
 * resuming.
 */
#include "core/integrations/delivery/DeliveryIntegrationService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/IntegrationSecrets.h"
#include "platform/i18n/keys/integrations.h"

#include <QLoggingCategory>

#include <vector>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDeliverySettings, "velmora.integrations.delivery")

namespace {

const QString kDeliveryPath = QStringLiteral("/integrations/delivery/");
const QString kMenuLinkPath = QStringLiteral("/integrations/delivery/menu-link");

Failure deliveryFailureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

QString platformPath(DeliveryProvider provider)
{
    // The slug is one of three fixed words; encoded all the same.
    return kDeliveryPath + apiPathSegment(deliveryProviderSlug(provider)).value_or(QString());
}

// Throws on an unreadable reply, so it is called inside the try of get and update.
DeliveryIntegrationConfig configOf(const QJsonValue &body)
{
    const std::optional<QJsonObject> payload = deliveryPayloadOf(body);
    if (!payload)
        throw DataFormatError("delivery settings: the reply is no object");
    return DeliveryIntegrationConfig::fromJson(*payload);
}

} // namespace

DeliveryIntegrationService::DeliveryIntegrationService(ApiClient &api, MayManage mayManage)
    : m_api(api)
    , m_mayManage(std::move(mayManage))
{
}

QCoro::Task<Result<DeliveryIntegrationConfig>>
DeliveryIntegrationService::get(DeliveryProvider provider)
{
    try {
        co_return configOf(co_await m_api.get(platformPath(provider)));
    } catch (const std::exception &error) {
        qCWarning(lcDeliverySettings)
                << "delivery settings not read:" << deliveryProviderSlug(provider) << error.what();
        co_return deliveryFailureOf(error);
    }
}

QCoro::Task<Result<DeliveryIntegrationConfig>>
DeliveryIntegrationService::update(DeliveryProvider provider, DeliveryIntegrationUpdate values)
{
    // The role is checked before the values, so someone without the right gets that message even
    // when a secret is invalid too.
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // None and empty pass because deliveryUpdateBody leaves them out. Secrets are checked
    // untrimmed, so a pasted " abc" is refused for its leading blank rather than shortened.
    const auto unsendable = [](const std::optional<QString> &secret) {
        return secret && !secret->isEmpty() && !IntegrationSecrets::isSendableSecret(*secret);
    };
    if (unsendable(values.apiKey) || unsendable(values.webhookSecret))
        co_return Failure{FailureKind::refused, t(tr::integrationsSecretInvalid)};
    if (values.venueId && !IntegrationSecrets::isSendableVenueId(*values.venueId))
        co_return Failure{FailureKind::refused, t(tr::integrationsVenueIdTooLong)};
    try {
        const QJsonValue answer =
                co_await m_api.patchJsonText(platformPath(provider), deliveryUpdateBody(values));
        // The caller gets the settings as the back end answered them, not the values sent, so the
        // secrets are the answered ones.
        co_return configOf(answer);
    } catch (const std::exception &error) {
        qCWarning(lcDeliverySettings)
                << "delivery settings not stored:" << deliveryProviderSlug(provider)
                << error.what();
        co_return deliveryFailureOf(error);
    }
}

// A Failure means that the test could not be run or its answer not read. A test that ran and went
// badly is a successful Result whose ok is false, so callers have to look at both.
QCoro::Task<Result<DeliveryTestResult>> DeliveryIntegrationService::test(DeliveryProvider provider)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        const QJsonValue answer =
                co_await m_api.post(platformPath(provider) + QStringLiteral("/test"));
        const std::optional<QJsonObject> payload = deliveryPayloadOf(answer);
        if (!payload)
            throw DataFormatError("delivery test: the reply is no object");
        co_return DeliveryTestResult::fromJson(*payload);
    } catch (const std::exception &error) {
        qCWarning(lcDeliverySettings)
                << "delivery test not run:" << deliveryProviderSlug(provider) << error.what();
        co_return deliveryFailureOf(error);
    }
}

QCoro::Task<Result<QString>> DeliveryIntegrationService::menuLink()
{
    try {
        co_return menuLinkOf(co_await m_api.get(kMenuLinkPath));
    } catch (const std::exception &error) {
        qCWarning(lcDeliverySettings) << "menu link not read:" << error.what();
        co_return deliveryFailureOf(error);
    }
}

QCoro::Task<Result<QString>> DeliveryIntegrationService::rotateMenuLink()
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        // The reply is read like that of menuLink, so the caller has the link without a second
        // request.
        co_return menuLinkOf(co_await m_api.post(kMenuLinkPath + QStringLiteral("/rotate")));
    } catch (const std::exception &error) {
        qCWarning(lcDeliverySettings) << "menu link not renewed:" << error.what();
        co_return deliveryFailureOf(error);
    }
}

std::optional<Failure> DeliveryIntegrationService::refusal() const
{
    // An empty function counts as no permission. The function is called for each request, so a
    // change of role takes effect without rebuilding the service.
    if (m_mayManage && m_mayManage())
        return std::nullopt;
    qCInfo(lcDeliverySettings)
            << "delivery settings refused here: the signed-in role may not change them";
    return Failure{FailureKind::refused, t(tr::integrationsOwnersOnly)};
}

QCoro::Task<DeliveryProvidersLoad> DeliveryIntegrationService::getAll()
{
    // Started together, awaited together: one failing hides all three.
    std::vector<QCoro::Task<Result<DeliveryIntegrationConfig>>> calls;
    // A QCoro task starts running when it is created, so the requests are under way before the
    // first await below. Awaiting each inside this loop would run them one after another.
    for (DeliveryProvider provider : deliveryProviders())
        calls.push_back(get(provider));
    DeliveryProvidersLoad load;
    int i = 0;
    for (auto &call : calls) {
        Result<DeliveryIntegrationConfig> read = co_await std::move(call);
        // The index moves on before the failure check; advanced after it, the continue would skip
        // the step and file later results under the wrong platform.
        const DeliveryProvider provider = deliveryProviders()[i++];
        if (!read) {
            // Only the first message in platform order is kept. The failed platform gets no entry
            // in settings, while the loop goes on to await and store the others.
            if (!load.error)
                load.error = read.failure().message;
            continue;
        }
        load.settings.insert(provider, read.value());
    }
    co_return load;
}

QCoro::Task<DeliveryTestOutcome> DeliveryIntegrationService::testThenRead(DeliveryProvider provider)
{
    Result<DeliveryTestResult> tested = co_await test(provider);
    // With no test run there is nothing new to read, so the settings are not requested and both
    // halves carry the same failure.
    if (!tested)
        co_return DeliveryTestOutcome{tested, Result<DeliveryIntegrationConfig>(tested.failure())};
    // Also reached when the test answered ok false, since the settings hold the last test's time
    // and result. A failed read leaves the test result intact.
    Result<DeliveryIntegrationConfig> read = co_await get(provider);
    co_return DeliveryTestOutcome{tested, read};
}

} // namespace velmora::pos
