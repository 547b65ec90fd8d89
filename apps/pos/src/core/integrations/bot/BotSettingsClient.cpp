/*
 * Reads, stores and tests the notification bot's settings through one back-end path. save and
 * saveAndTest first ask refusal, then share write, which sends the change and settles what now
 * counts as stored. Replies go through the tolerant static readers, which look under "data" and
 * accept two spellings of each key. Exceptions from the API client or the readers are caught in
 * the public calls, logged and handed back as a Failure.
 */
#include "core/integrations/bot/BotSettingsClient.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/IntegrationSecrets.h"
#include "core/sync/SyncJson.h"
#include "platform/i18n/keys/integrations.h"

#include <QJsonObject>
#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcBot, "velmora.integrations.bot")

namespace {

const QString kBotPath = QStringLiteral("/tenants/me/callmebot");

// A "data" member that is present but no object gives an empty record, not the body around it.
QJsonObject botRecordOf(const QJsonObject &body)
{
    const QJsonValue data = body.value(QLatin1String("data"));
    if (data.isUndefined())
        return body;
    return data.isObject() ? data.toObject() : QJsonObject();
}

// The value of the plain key, else of the "callmebot" one.
QJsonValue eitherValue(const QJsonObject &record, const char *plain, const char *prefixed)
{
    // Only a missing plain key leads to the prefixed one; a plain key holding null counts as
    // present and is returned as null.
    const QJsonValue value = record.value(QLatin1String(plain));
    return value.isUndefined() ? record.value(QLatin1String(prefixed)) : value;
}

Failure botFailureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

} // namespace

std::optional<BotSettings> BotSettings::read(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonValue data = body.toObject().value(QLatin1String("data"));
    // Checked before botRecordOf, which would turn such a "data" into an empty record and make a
    // malformed reply look like a bot that is switched off.
    if (!data.isUndefined() && !data.isObject())
        return std::nullopt;
    const QJsonObject record = botRecordOf(body.toObject());
    BotSettings settings;
    // Compared with the JSON true itself, so 1 or "true" leaves the switch off.
    settings.enabled = eitherValue(record, "enabled", "callmebotEnabled") == QJsonValue(true);
    const QJsonValue key = eitherValue(record, "apiKey", "callmebotApiKey");
    if (!key.isUndefined()) {
        // A null key lands here too, as it is present but no text: the switch read above is
        // returned and the phone stays empty, even if the body has one.
        if (!key.isString())
            return settings;
        settings.apiKey = key.toString();
    }
    const QJsonValue phone = eitherValue(record, "phone", "callmebotPhone");
    if (!phone.isUndefined()) {
        if (!phone.isString())
            return settings;
        settings.phone = phone.toString();
    }
    return settings;
}

QByteArray botSettingsBody(const BotSettingsChange &change)
{
    SyncJson body;
    body.boolean(QStringLiteral("enabled"), change.enabled);
    const QString key = change.typedApiKey.trimmed();
    if (!key.isEmpty())
        body.text(QStringLiteral("apiKey"), key);
    // Written even when empty, unlike the key, so a cleared phone field is part of what is sent.
    body.text(QStringLiteral("phone"), change.phone.trimmed());
    return body.bytes();
}

BotTestOutcome BotTestOutcome::read(const QJsonValue &body)
{
    QJsonObject record;
    if (body.isObject()) {
        const QJsonValue data = body.toObject().value(QLatin1String("data"));
        // A "data" that is no object yields an empty record, so the outcome is no success and no
        // error text.
        record = data.isUndefined() ? body.toObject()
                                    : (data.isObject() ? data.toObject() : QJsonObject());
    }
    BotTestOutcome outcome;
    outcome.success = record.value(QLatin1String("success")) == QJsonValue(true);
    const QJsonValue error = record.value(QLatin1String("error"));
    if (error.isString())
        outcome.error = error.toString();
    return outcome;
}

BotSettingsClient::BotSettingsClient(ApiClient &api, MayManage mayManage)
    : m_api(api)
    , m_mayManage(std::move(mayManage))
{
}

QCoro::Task<Result<BotSettings>> BotSettingsClient::load()
{
    try {
        const std::optional<BotSettings> settings = BotSettings::read(co_await m_api.get(kBotPath));
        // Thrown inside the try, so an unreadable reply reaches the caller as a Failure like a
        // failed request does.
        if (!settings)
            throw DataFormatError("bot settings: the reply is no object");
        co_return *settings;
    } catch (const std::exception &error) {
        qCWarning(lcBot) << "bot settings not read:" << error.what();
        co_return botFailureOf(error);
    }
}

// Lets exceptions through, so it has to be awaited inside the caller's try. The change is taken by
// value because the coroutine still needs it after the request resumes.
QCoro::Task<BotSettings> BotSettingsClient::write(BotSettingsChange change)
{
    const QJsonValue answer = co_await m_api.patchJsonText(kBotPath, botSettingsBody(change));
    // A store that answers nothing readable still stored: what was sent stands.
    const std::optional<BotSettings> stored = BotSettings::read(answer);
    if (stored)
        co_return *stored;
    // The key is left empty rather than filled with the typed one, since apiKey otherwise holds
    // what the back end answered.
    co_return BotSettings{change.enabled, QString(), change.phone.trimmed()};
}

QCoro::Task<Result<BotSettings>> BotSettingsClient::save(BotSettingsChange change)
{
    if (const std::optional<Failure> refused = refusal(change))
        co_return *refused;
    try {
        co_return co_await write(change);
    } catch (const std::exception &error) {
        qCWarning(lcBot) << "bot settings not stored:" << error.what();
        co_return botFailureOf(error);
    }
}

QCoro::Task<Result<BotTestOutcome>> BotSettingsClient::saveAndTest(BotSettingsChange change)
{
    if (const std::optional<Failure> refused = refusal(change))
        co_return *refused;
    try {
        // The returned settings are not needed here, but the await must finish first: a throw from
        // write skips the test request below.
        co_await write(change);
        co_return BotTestOutcome::read(co_await m_api.post(kBotPath + QStringLiteral("/test")));
    } catch (const std::exception &error) {
        qCWarning(lcBot) << "bot test not sent:" << error.what();
        co_return botFailureOf(error);
    }
}

// Runs before any request, so a refused change sends nothing. The role is asked anew on each call,
// and a client built without a MayManage function refuses every change.
std::optional<Failure> BotSettingsClient::refusal(const BotSettingsChange &change) const
{
    if (!m_mayManage || !m_mayManage()) {
        qCInfo(lcBot) << "bot settings refused here: the signed-in role may not change them";
        return Failure{FailureKind::refused, t(tr::integrationsOwnersOnly)};
    }
    // Trimmed as botSettingsBody trims it, so the check sees the text that would be sent: " abc "
    // passes as "abc", while "a bc" is refused for its inner blank. An empty key passes because
    // the body leaves it out.
    const QString key = change.typedApiKey.trimmed();
    if (!key.isEmpty() && !IntegrationSecrets::isSendableSecret(key))
        return Failure{FailureKind::refused, t(tr::integrationsSecretInvalid)};
    return std::nullopt;
}

} // namespace velmora::pos
