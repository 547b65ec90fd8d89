/*
 * Reads the stored address of the sign-in background and turns an address into a decoded picture.
 * Resources and local files are opened directly; what is left must be https and passes the
 * redirect, size and time guards before its bytes reach a decoder. A refusal or failure ends in
 * "no picture" rather than an error, with a log line for the network cases, so a caller only has
 * to handle an empty result.
 */
#include "core/auth/BackgroundPictures.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ReplyLimits.h"
#include "platform/api/RedirectGuard.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "common/TlsPreparation.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoroNetworkReply>

#include <chrono>
#include <memory>

using namespace velmora::common;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcBackgroundPictures, "velmora.auth.background")

namespace {
constexpr qint64 kMaxPictureBytes = 15 * 1024 * 1024;
constexpr int kPictureTimeoutMs = 20000;
constexpr std::chrono::milliseconds kPictureDeadline{60000};
} // namespace

BackgroundPictures::BackgroundPictures(AppSecureStorage &storage)
    : m_storage(storage)
{
}

QCoro::Task<std::optional<QString>> BackgroundPictures::customAddress()
{
    try {
        const std::optional<QString> value =
                co_await m_storage.read(SecureStoreKeys::kLoginBackgroundUrl);
        // The blank test trims, but the address is returned as stored; loadPicture trims it again
        // itself.
        if (value && !value->trimmed().isEmpty())
            co_return QString(*value);
    } catch (const std::exception &e) {
        // A store that cannot be read counts as "no address chosen", so the exception does not
        // reach the sign-in screen.
        qCWarning(lcBackgroundPictures) << "custom background not read:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QImage>> BackgroundPictures::loadPicture(QString address)
{
    address = address.trimmed();
    if (address.isEmpty())
        co_return std::nullopt;
    QString local;
    // QImage opens resources by the ":/" form, so the first three characters are cut:
    // "qrc:/img/a.png" becomes ":/img/a.png".
    if (address.startsWith(QLatin1String("qrc:/")))
        local = address.mid(3);
    else if (address.startsWith(QLatin1String(":/")))
        local = address;
    else if (address.startsWith(QLatin1String("file:")))
        local = QUrl(address).toLocalFile();
    if (!local.isEmpty()) {
        QImage image(local);
        if (image.isNull())
            co_return std::nullopt;
        co_return image;
    }
    if (!isHttpsAddress(address)) {
        qCInfo(lcBackgroundPictures) << "background address refused (not https)";
        co_return std::nullopt;
    }
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(kPictureTimeoutMs);
    RedirectGuard::prepare(request);
    prepareTlsFor(request.url());
    // The reply is released through deleteLater, as Qt asks for replies, on every way out of the
    // coroutine. The two guards below are declared after it and are therefore destroyed before it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            m_network.get(request), [](QNetworkReply *r) { r->deleteLater(); });
    const RedirectGuard redirects(reply.get(), QStringLiteral("The background picture"),
                                  RedirectGuard::Follow::withinOrigin);
    const ReplyLimits limits(reply.get(), kMaxPictureBytes, kPictureDeadline);
    co_await reply.get();
    // Asked before the reply's own error, so that the log names the limit or redirect rule that
    // ended the load instead of a general network error.
    if (redirects.refused() || limits.tooLarge() || limits.overDeadline()) {
        qCInfo(lcBackgroundPictures).noquote()
                << "background picture not loaded:"
                << (redirects.refused()         ? redirects.message()
                            : limits.tooLarge() ? QStringLiteral("larger than the limit")
                                                : QStringLiteral("not complete in time"));
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcBackgroundPictures) << "background picture not loaded:" << reply->errorString();
        co_return std::nullopt;
    }
    // Only the three picture formats, and only the decoder the answer names:
    // a server's bytes never choose another of Qt's decoders.
    const QByteArray format =
            pictureFormatOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (format.isEmpty()) {
        qCInfo(lcBackgroundPictures)
                << "background picture refused: not a JPEG, PNG or WebP answer";
        co_return std::nullopt;
    }
    QImage image;
    // The format is passed explicitly, so bytes that do not fit the announced type fail to decode
    // and give no picture.
    if (!image.loadFromData(limits.body(), format.constData()))
        co_return std::nullopt;
    co_return image;
}

QByteArray BackgroundPictures::pictureFormatOf(const QByteArray &contentType)
{
    // Cuts the parameters and the case: "Image/PNG; q=1" becomes "image/png" and gives "png". A
    // missing header arrives as empty bytes, matches nothing and gives the empty result.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    if (type == "image/jpeg" || type == "image/jpg")
        return "jpeg";
    if (type == "image/png")
        return "png";
    if (type == "image/webp")
        return "webp";
    return {};
}

} // namespace velmora::pos
