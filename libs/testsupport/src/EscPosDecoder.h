#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns ESC/POS bytes back into readable lines so a failing comparison shows
// what would come out on paper. Each LF ends a line; commands show in braces:
// {@N} position, {left}/{center}/{right}, {b}/{/b} bold, {rev}/{/rev},
// {HxW} size, {fs} cancel double-byte mode, {feed N}, {cut}, {reset},
// {beep N T}, {qr ...}, {raster WxH}. A literal "{" shows as "{{"; any other
// byte outside printable ASCII as {0xNN}.
QStringList decodeEscPos(const QByteArray &bytes);
QString decodeEscPosText(const QByteArray &bytes);

// Only the printed texts of each line, for tests that check what a document
// says: style commands dropped, the columns of a row joined by " | ", and the
// feed, cut, QR and raster markers kept.
QStringList printedLines(const QByteArray &bytes);
