#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// Writes a render kept for people to look at as PNG with zlib's fastest level:
// the default level spent about a quarter of a rendering test's CPU time in
// deflate, for files a third smaller. The pixels are the same.
inline constexpr int kRenderPngQuality = 80; // Qt maps 80 to zlib level 1

inline bool saveRender(const QImage &image, const QString &path)
{
    return image.save(path, "PNG", kRenderPngQuality);
}

inline bool saveRender(const QPixmap &picture, const QString &path)
{
    return picture.save(path, "PNG", kRenderPngQuality);
}
