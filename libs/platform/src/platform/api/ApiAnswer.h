#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

#include <QCoroTask>

namespace velmora::platform {

// An answer body as the client hands it on: a JSON object or list, a bare JSON
// scalar, else the text itself; an empty body gives null.
QJsonValue decodeApiBody(const QByteArray &data);

// Answers from this size on are decoded on a worker thread.
inline constexpr qint64 kDecodeOnWorkerBytes = 256 * 1024;

// decodeApiBody, on a worker thread for a large answer, so the event loop
// (and the screen) goes on meanwhile; a small one is decoded at once.
QCoro::Task<QJsonValue> decodeApiAnswer(QByteArray data);

// The server's own words in a refusal's body: its "message" text, or the
// first of a "message" list (a non-text entry as its compact JSON); none
// without one.
std::optional<QString> serverMessageOf(const QJsonValue &body);

} // namespace velmora::platform
