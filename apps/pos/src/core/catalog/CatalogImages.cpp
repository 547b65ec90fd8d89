/*
 * Checks what goes into a picture upload and what comes back from it, without any network or file
 * access of its own. Before the upload, the leading bytes decide the picture type, the given media
 * type is tested for its form, and the file name is made fit for a quoted header value. Afterwards
 * the address is taken from the JSON answer and tested before anyone stores it. The functions
 * share no state.
 */
#include "core/catalog/CatalogImages.h"

#include "platform/api/ApiBase.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

using namespace velmora::platform;

namespace velmora::pos {

// Compares signatures at the start only; the rest of the picture is not decoded, so a truncated
// file can still pass.
std::optional<QByteArray> pictureTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArray("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArray("image/png");
    // RIFF is a container other formats use too, so the form name at bytes 8 to 11 must also
    // match. Bytes 4 to 7 hold the length and are skipped.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArray("image/webp");
    return std::nullopt;
}

// Tests the form, not whether the type is a picture: "text/plain" passes, "png" does not, for want
// of a slash.
bool isMediaType(const QString &text)
{
    // RFC 6838 names, then any parameters ("; charset=...").
    static const QRegularExpression mediaType(QStringLiteral(
            R"(^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126})"
            R"((\s*;\s*[A-Za-z0-9!#$&^_.+-]+=("[^"\\\r\n]*"|[A-Za-z0-9!#$&^_.+-]+))*$)"));
    return mediaType.match(text).hasMatch();
}

QString uploadFileName(const QString &name, const QString &fallback)
{
    if (name.isEmpty())
        return fallback;
    QString safe = name;
    // Replaces one character by one, so the length stays: a"b.png becomes a_b.png.
    for (QChar &c : safe)
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return safe;
}

std::optional<QString> uploadedPictureAddress(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject object = answer.toObject();
    QString address;
    // A text "url" at the top settles the choice. If it is empty, the check below gives none and
    // "data" is not consulted.
    if (object.value(QLatin1String("url")).isString()) {
        address = object.value(QLatin1String("url")).toString();
    } else {
        const QJsonValue data = object.value(QLatin1String("data"));
        if (!data.isObject() || !data.toObject().value(QLatin1String("url")).isString())
            return std::nullopt;
        address = data.toObject().value(QLatin1String("url")).toString();
    }
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    // The scheme test alone would let plain http through to any host; maySendTo narrows that down.
    if (address.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty() || !web
        || !maySendTo(url))
        return std::nullopt;
    // Gives the server's own text, not a form rewritten by QUrl.
    return address;
}

} // namespace velmora::pos
