/*
 * Downloads the update manifest and parses it into an UpdateInfo. A bad address, a failed request,
 * an empty body and malformed JSON all end in nullopt, so a caller cannot tell them apart; all but
 * the empty body leave a log line.
 */
#include "UpdateService.h"

#include "core/app/TerminalServices.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

#ifndef VELMORA_UPDATE_MANIFEST_URL
#define VELMORA_UPDATE_MANIFEST_URL ""
#endif

Q_LOGGING_CATEGORY(lcUpdate, "velmora.update")

namespace {
constexpr int kTimeoutMs = 8000;
}

UpdateService &UpdateService::instance()
{
    return TerminalServices::current().updateService();
}

QUrl UpdateService::manifestUrl()
{
    // Read on every call, and it wins over the address compiled in. A value of only spaces counts
    // as unset.
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_UPDATE_MANIFEST_URL").trimmed();
    if (!fromEnvironment.isEmpty())
        return QUrl(fromEnvironment);
    return QUrl(QStringLiteral(VELMORA_UPDATE_MANIFEST_URL));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check()
{
    const QUrl url = manifestUrl();
    if (!url.isValid() || url.isRelative()) {
        qCWarning(lcUpdate) << "No valid update manifest address configured";
        co_return std::nullopt;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json");
    // Limits the time without any data moving, not the whole download: a slow but steady transfer
    // may take longer than 8 seconds.
    request.setTransferTimeout(kTimeoutMs);

    // Owning the reply here frees it on every return path.
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    co_await qCoro(reply.get()).waitForFinished();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the attribute is missing and status is 0, which fails the range check
    // too. A 304 is also treated as a failure.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qCInfo(lcUpdate) << "Update check failed:" << status << reply->errorString();
        co_return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    if (body.trimmed().isEmpty())
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON with an array at the top is turned down as well, since fromJson needs an object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCInfo(lcUpdate) << "Update manifest is not a JSON object";
        co_return std::nullopt;
    }
    co_return UpdateInfo::fromJson(document.object());
}
