#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// The sign-in screens' background picture: the address the restaurant chose
// (kept in the secure store) and the picture itself.
class BackgroundPictures
{
public:
    explicit BackgroundPictures(velmora::platform::AppSecureStorage &storage);

    // The chosen address, none when there is none or it cannot be read.
    QCoro::Task<std::optional<QString>> customAddress();

    // Loads a picture from an address: "qrc:" or ":/" resources and local
    // files at once, "https" addresses over the network (at most 15 MiB, 20 s
    // without data, 60 s in all, redirects only on the address's own server,
    // answered as a JPEG, PNG or WebP picture and decoded only as that format).
    // Any other address (plain "http" included) gives no picture.
    QCoro::Task<std::optional<QImage>> loadPicture(QString address);

    // The picture format a network answer's Content-Type names ("jpeg",
    // "png", "webp"; parameters and case ignored); empty for anything else.
    static QByteArray pictureFormatOf(const QByteArray &contentType);

private:
    velmora::platform::AppSecureStorage &m_storage;
    QNetworkAccessManager m_network;
};

} // namespace velmora::pos
