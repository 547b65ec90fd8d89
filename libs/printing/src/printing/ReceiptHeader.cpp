/*
 * Prepares two optional parts of the receipt header: the labelled social links as text lines and
 * the logo as an opaque picture. Both come back empty when their switch is off or nothing usable
 * is stored.
 */
#include "ReceiptHeader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace velmora::printing {

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Taller than this the printer command cannot carry the picture.
constexpr int kMaxLogoHeight = 65535;

} // namespace

QStringList ReceiptLayout::socialLines() const
{
    QStringList lines;
    if (!showSocials)
        return lines;
    const QList<QPair<QString, std::optional<QString>>> links{
            {QStringLiteral("Instagram: "), instagram},
            {QStringLiteral("Facebook: "), facebook},
            {QStringLiteral("WhatsApp: "), whatsapp},
            {QStringLiteral("TikTok: "), tiktok},
    };
    for (const auto &[name, link] : links)
        if (hasText(link))
            lines << name + *link;
    return lines;
}

QImage receiptLogoPicture(const ReceiptLayout &layout)
{
    if (!layout.showLogo || !hasText(layout.logoBase64))
        return {};
    QByteArray data = QByteArray::fromBase64(layout.logoBase64->toLatin1());
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QImage source = reader.read();
    if (source.isNull() || source.width() <= 0)
        return {};
    const QImage scaled = source.scaledToWidth(kReceiptLogoDots, Qt::SmoothTransformation);
    // Scaling to a fixed width can also enlarge: a 10 x 4000 source becomes 200 x 80000, passes
    // the limit and is dropped.
    if (scaled.isNull() || scaled.height() > kMaxLogoHeight)
        return {};
    QImage picture(scaled.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the white fill has to come before the drawing
    // that blends transparent areas onto it.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return picture;
}

} // namespace velmora::printing
