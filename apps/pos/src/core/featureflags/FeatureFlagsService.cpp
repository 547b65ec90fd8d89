/*
 * Keeps the feature flags current from two sources that meet in setState: the server's reply and
 * the copy of it kept in the preference store. Both go through the same parser, and a successful
 * server parse sets m_fromServer, after which the cache can no longer replace the state.
 * Exceptions from either path end as a logged warning, with the flags held at that moment left in
 * force.
 */
#include "core/featureflags/FeatureFlagsService.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/storage/PreferenceStore.h"

#include <QDebug>
#include <QJsonDocument>

using namespace velmora::platform;

namespace velmora::pos {

FeatureFlagsService::FeatureFlagsService(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

// Emits changed() even when the flags equal the held ones, so listeners must bear repeats.
void FeatureFlagsService::setState(const FeatureFlags &flags)
{
    m_state = flags;
    emit changed();
}

QCoro::Task<> FeatureFlagsService::refresh()
{
    try {
        const QJsonValue body = co_await m_api.get(QStringLiteral("/tenants/me/features"));
        QJsonObject reply;
        // Accepts the flags wrapped in a "data" object or at the top level. A body that is no
        // object ends the refresh with state and cache untouched.
        if (body.isObject() && body.toObject().value(QStringLiteral("data")).isObject())
            reply = body.toObject().value(QStringLiteral("data")).toObject();
        else if (body.isObject())
            reply = body.toObject();
        else
            co_return;
        // Parsed before anything is set, so a bad reply alters neither the state nor the cache.
        const FeatureFlags flags = FeatureFlags::fromJson(reply);
        m_fromServer = true;
        setState(flags);
        // The reply itself is stored, not the parsed flags, so loadCache can read it with the same
        // parser. A failed write only leads to the warning below: the new flags are already in
        // force.
        if (!PreferenceStore::write(
                    PreferenceKeys::kFeatureFlags,
                    QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))))
            throw std::runtime_error("the preference store cannot be written");
        qInfo().noquote() << "✓ Feature flags refresh-ləndi: loyalty="
                        + QString::fromLatin1(flags.loyalty.enabled ? "true" : "false");
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("⚠ Feature flags refresh failed: ")
                        + QString::fromUtf8(error.what())
                        + QStringLiteral(" — keş-dən davam edirik");
    }
}

QCoro::Task<> FeatureFlagsService::loadCache()
{
    try {
        const QString cached = PreferenceStore::value(PreferenceKeys::kFeatureFlags).toString();
        if (cached.isEmpty())
            co_return;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(cached.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw DataFormatError("cached feature flags are not a JSON object");
        const FeatureFlags flags = FeatureFlags::fromJson(document.object());
        // A server answer that arrived first is newer than any cache.
        if (!m_fromServer)
            setState(flags);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("⚠ Feature flags cache load failed: ")
                        + QString::fromUtf8(error.what());
    }
    co_return;
}

} // namespace velmora::pos
