/*
 * Draws a template's background in code and keeps the results in one cache shared by all calls. A
 * request looks up the id and pixel size first, and only a miss runs the drawing, which lays large
 * glows, curved bands and small lights over a diagonal gradient. The random generator is seeded
 * from the id, so its values repeat at each run; adding, dropping or moving a random call changes
 * everything drawn after it.
 */
#include "features/settings/login_templates/LoginTemplatePicture.h"

#include "theme/AppTheme.h"
#include "features/settings/login_templates/LoginTemplate.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::pos {

namespace {

// Costs are counted in KB, so this is 49152. A 1920 x 1080 picture at 4 bytes a pixel costs 8100,
// which lets six of them stay.
constexpr int kPictureCacheKb = 48 * 1024;

// A seed from the id alone (not qHash, whose seed may change between runs),
// so a template looks the same at every start.
quint32 seedOf(const QString &id)
{
    quint32 hash = 2166136261u;
    for (const char byte : id.toUtf8()) {
        // The cast matters for bytes above 127: where char is signed they would be sign-extended
        // and give another seed than where it is not.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

QColor alpha(QColor color, int value)
{
    color.setAlpha(value);
    return color;
}

// The colour fades to zero alpha exactly where the ellipse ends, so no rim shows. The caller must
// have switched the pen off, and the painter's brush is left changed.
void softGlow(QPainter &painter, QPointF centre, qreal radius, const QColor &color)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0.0, color);
    glow.setColorAt(1.0, alpha(color, 0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

QImage draw(const LoginTemplate &tmpl, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal unit = std::max(w, h);
    const QColor first = tmpl.gradient.value(0);
    const QColor last = tmpl.gradient.value(tmpl.gradient.size() - 1);
    QRandomGenerator random(seedOf(tmpl.id));
    const auto at = [&random](qreal from, qreal to) {
        return from + random.generateDouble() * (to - from);
    };

    QLinearGradient base(0, 0, w, h);
    base.setColorAt(0.0, first.lighter(115));
    base.setColorAt(1.0, last.darker(125));
    // A new QImage starts with undefined pixels; this fill covers all of them before anything
    // translucent is blended on top.
    painter.fillRect(QRectF(0, 0, w, h), base);

    // Large washes of light and shade.
    for (int i = 0; i < 3; ++i) {
        softGlow(painter, QPointF(at(0, w), at(0, h)), unit * at(0.35, 0.6),
                 alpha(i % 2 == 0 ? first.lighter(140) : last.darker(160), 110));
    }

    // Sweeping bands across the picture.
    for (int i = 0; i < 4; ++i) {
        const qreal y = at(0.1, 0.9) * h;
        QPainterPath band;
        // The curve starts and ends a tenth of the width outside the picture, so a band runs off
        // both sides instead of stopping inside.
        band.moveTo(-0.1 * w, y);
        band.cubicTo(w * 0.3, y - at(0.1, 0.4) * h, w * 0.6, y + at(0.1, 0.4) * h, 1.1 * w,
                     y - at(-0.2, 0.2) * h);
        painter.setPen(QPen(AppTheme::veil(int(at(10, 28))), unit * at(0.01, 0.05), Qt::SolidLine,
                            Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(band);
    }
    // The bands needed a pen; left on, it would outline each of the lights below.
    painter.setPen(Qt::NoPen);

    // Out-of-focus lights.
    for (int i = 0; i < 24; ++i) {
        const qreal radius = unit * at(0.008, 0.05);
        const QColor tint = random.bounded(3) == 0 ? first.lighter(170) : AppTheme::veil(255);
        softGlow(painter, QPointF(at(0, w), at(0, h)), radius, alpha(tint, int(at(30, 90))));
    }
    return image;
}

} // namespace

QImage loginTemplatePicture(const LoginTemplate &tmpl, QSize size)
{
    if (size.isEmpty())
        return {};
    // QCache does no locking, so calls must not run at the same time on different threads.
    static QCache<QString, QImage> drawn(kPictureCacheKb);
    const QString key = tmpl.id + QLatin1Char('@') + QString::number(size.width())
            + QLatin1Char('x') + QString::number(size.height());
    // The cache owns the object and may delete it at a later insert; the copy returned shares its
    // pixels and stays valid after that.
    if (const QImage *kept = drawn.object(key))
        return *kept;
    QImage picture = draw(tmpl, size);
    // At least 1, because a picture under 1 KB would otherwise count as nothing: 10 x 10 pixels
    // are 400 bytes, which divide down to 0.
    const int costKb = std::max(1, int(picture.sizeInBytes() / 1024));
    // QCache deletes an object at once when its cost is above the limit, so such a picture is
    // returned without being kept.
    if (costKb <= kPictureCacheKb)
        drawn.insert(key, new QImage(picture), costKb);
    return picture;
}

} // namespace velmora::pos
