#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <QCoroTask>

// An answer body as the client hands it on: a JSON object or list, a bare JSON
// scalar, else the text itself; an empty body gives null.
QJsonValue decodeApiBody(const QByteArray &data);

// Answers from this size on are decoded on a worker thread.
inline constexpr qint64 kDecodeOnWorkerBytes = 256 * 1024;

// decodeApiBody, on a worker thread for a large answer, so the event loop
// (and the screen) goes on meanwhile; a small one is decoded at once.
QCoro::Task<QJsonValue> decodeApiAnswer(QByteArray data);
