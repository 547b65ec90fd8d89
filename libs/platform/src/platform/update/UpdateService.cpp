/*
 * Fetches a JSON manifest over HTTP and turns it into an UpdateInfo. check() picks the address and
 * passes it to check(url), which sends one GET, waits for the reply to end and then tests the
 * guards, the status and the body in turn. A test that fails ends the check with std::nullopt
 * rather than an exception.
 */
#include "UpdateService.h"

#include "platform/api/ReplyLimits.h"
#include "platform/api/RedirectGuard.h"
#include "common/TlsPreparation.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <memory>
#include <utility>

#ifndef VELMORA_UPDATE_MANIFEST_URL
#define VELMORA_UPDATE_MANIFEST_URL ""
#endif

using namespace velmora::common;

namespace velmora::platform {

Q_LOGGING_CATEGORY(lcUpdate, "velmora.update")

namespace {
// Qt's transfer timeout starts again whenever bytes arrive, so a slow trickle can outlast these 8
// seconds; the deadline given to ReplyLimits bounds the whole reply.
constexpr int kTimeoutMs = 8000;
// A manifest is a few lines of JSON.
constexpr qint64 kMaxManifestBytes = 256 * 1024;
} // namespace

UpdateService::UpdateService(QString programVersion)
    : m_programVersion(std::move(programVersion))
{
}

QUrl UpdateService::manifestUrl()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_UPDATE_MANIFEST_URL").trimmed();
    // A variable holding only spaces is empty after trimming and counts as not set.
    if (!fromEnvironment.isEmpty())
        return QUrl(fromEnvironment);
    return QUrl(QStringLiteral(VELMORA_UPDATE_MANIFEST_URL));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check()
{
    return check(manifestUrl());
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check(QUrl url)
{
    // An address without a scheme, such as "host/manifest.json", can be valid to QUrl yet is
    // relative, so both tests are needed.
    if (!url.isValid() || url.isRelative()) {
        qCWarning(lcUpdate) << "No valid update manifest address configured";
        co_return std::nullopt;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kTimeoutMs);
    RedirectGuard::prepare(request);

    prepareTlsFor(request.url());
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    // Both guards watch the reply while it is awaited. Declared after it, they are destroyed
    // before it.
    const RedirectGuard redirects(reply.get(), QStringLiteral("The update check"),
                                  RedirectGuard::Follow::withinOrigin);
    const ReplyLimits limits(reply.get(), kMaxManifestBytes, m_manifestDeadline);
    co_await qCoro(reply.get()).waitForFinished();

    // The guards are asked before the reply's own error, so the log names the exact cause.
    if (redirects.refused() || limits.tooLarge() || limits.overDeadline()) {
        qCInfo(lcUpdate).noquote()
                << "Update check failed:"
                << (redirects.refused()         ? redirects.message()
                            : limits.tooLarge() ? QStringLiteral("the manifest is too large")
                                                : QStringLiteral("no complete answer in time"));
        co_return std::nullopt;
    }
    // Without an HTTP answer the attribute is missing and toInt() gives 0, which falls outside
    // 200-299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qCInfo(lcUpdate) << "Update check failed:" << status << reply->errorString();
        co_return std::nullopt;
    }
    const QByteArray body = limits.body();
    if (body.trimmed().isEmpty())
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCInfo(lcUpdate) << "Update manifest is not a JSON object";
        co_return std::nullopt;
    }
    co_return UpdateInfo::fromJson(document.object(), m_programVersion);
}

} // namespace velmora::platform
