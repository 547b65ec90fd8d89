#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::pos {

// The checks of a catalog picture on its way to the server's storage.

// "image/jpeg", "image/png" or "image/webp" when the bytes begin as such a
// file does; none for anything else (a text file renamed ".png").
std::optional<QByteArray> pictureTypeOf(const QByteArray &bytes);

// Whether `text` reads as a media type ("type/subtype", optionally with
// parameters), as a part's Content-Type must.
bool isMediaType(const QString &text);

// The file name as sent in the part header: quotes, backslashes and control
// characters become "_"; an empty name becomes `fallback`.
QString uploadFileName(const QString &name, const QString &fallback = QStringLiteral("image.jpg"));

// The address in an upload answer: a text "url", else "data"."url" (a text
// "url" is taken even when empty). Only an absolute https address, or http to
// this machine, is one; anything else gives none.
std::optional<QString> uploadedPictureAddress(const QJsonValue &answer);

} // namespace velmora::pos
