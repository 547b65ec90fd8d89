#include "core/auth/BackgroundPictures.h"

#include "core/api/ApiBase.h"
#include "core/app/TerminalServices.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/SecureStoreKeys.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoroNetworkReply>

#include <memory>

Q_LOGGING_CATEGORY(lcBackgroundPictures, "velmora.auth.background")

namespace {
constexpr qint64 kMaxPictureBytes = 15 * 1024 * 1024;
constexpr int kPictureTimeoutMs = 20000;
} // namespace

BackgroundPictures &BackgroundPictures::instance()
{
    return TerminalServices::current().backgroundPictures();
}

BackgroundPictures::BackgroundPictures(AppSecureStorage &storage)
    : m_storage(storage)
{
}

QCoro::Task<std::optional<QString>> BackgroundPictures::customAddress()
{
    try {
        const std::optional<QString> value =
                co_await m_storage.read(SecureStoreKeys::kLoginBackgroundUrl);
        if (value && !value->trimmed().isEmpty())
            co_return QString(*value);
    } catch (const std::exception &e) {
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            m_network.get(request), [](QNetworkReply *r) { r->deleteLater(); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [r = reply.get()](qint64 received, qint64) {
                         if (received > kMaxPictureBytes)
                             r->abort();
                     });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcBackgroundPictures) << "background picture not loaded:" << reply->errorString();
        co_return std::nullopt;
    }
    QImage image;
    if (!image.loadFromData(reply->readAll()))
        co_return std::nullopt;
    co_return image;
}
