/*
 * Holds the fixed list of built-in sign-in backgrounds and paints one of them into a rectangle.
 * The list is built at its first request and stays unchanged; a lookup by id scans it and hands
 * out a copy, and the fallback is one such copy kept aside. Painting goes in layers whose order
 * matters: the generated picture, or a plain gradient when there is none, then a tint of the
 * template's own colours, then the vignette over both.
 */
#include "features/settings/login_templates/LoginTemplate.h"

#include "theme/AppTheme.h"
#include "features/settings/login_templates/LoginTemplatePicture.h"

#include <QImage>
#include <QPaintDevice>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::pos {

namespace {

// The colours are written 0xAARRGGBB and fromRgba keeps the alpha byte, so an entry without the
// leading FF would come out fully transparent. The texts go through fromUtf8 because several names
// hold letters outside ASCII.
LoginTemplate make(const char *id, const char *name, QRgb first, QRgb last, char32_t icon,
                   const char *tag)
{
    return LoginTemplate{QString::fromUtf8(id),
                         QString::fromUtf8(name),
                         {QColor::fromRgba(first), QColor::fromRgba(last)},
                         icon,
                         QString::fromUtf8(tag)};
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// Averages each channel with integer division, which rounds down: for "sunset" green is (107 +
// 173) / 2 = 140 and blue (107 + 86) / 2 = 96.
QColor halfway(const QColor &a, const QColor &b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2,
                  (a.alpha() + b.alpha()) / 2);
}

} // namespace

QString LoginTemplate::assetPath() const
{
    return QStringLiteral("assets/backgrounds/") + id + QStringLiteral(".jpg");
}

const QList<LoginTemplate> &LoginTemplate::catalogue()
{
    // Ids must stay unique, as byId() stops at the first match. An id also seeds its picture and
    // is part of the picture's cache key, so renaming one changes how the background looks.
    static const QList<LoginTemplate> templates = {
            make("sunset", "Gün batımı", 0xFFFF6B6B, 0xFFFFAD56, 0xE533, "isti, davamlı"),
            make("wine", "Şərab", 0xFF7B1F2E, 0xFF3D0F18, 0xE6F1, "fine dining"),
            make("coffee", "Kofe", 0xFF6F4E37, 0xFF2C1810, 0xE38D, "cafe"),
            make("pizza", "Pizzeria", 0xFFD32F2F, 0xFF8B0000, 0xE3A0, "italyan"),
            make("amber", "Amber", 0xFFE65100, 0xFFBF360C, 0xE463, "qrill, kabab"),
            make("midnight", "Gecə yarısı", 0xFF1A1A2E, 0xFF0F3460, 0xE42D, "lounge bar"),
            make("ocean", "Okean", 0xFF006994, 0xFF003049, 0xE57E, "dəniz məhsulları"),
            make("teal", "Teal (Brend)", 0xFF0D9BAA, 0xFF086D78, 0xE532, "Velmora rəsmi"),
            make("mint", "Nanə", 0xFF00B894, 0xFF006266, 0xE217, "vegan, fresh"),
            make("sky", "Səma", 0xFF3498DB, 0xFF2980B9, 0xE0D6, "beach club"),
            make("noir", "Noir", 0xFF111111, 0xFF2D2D2D, 0xE5D8, "premium, fine"),
            make("gold", "Qızıl", 0xFFB8860B, 0xFF5D4037, 0xF05E7, "luxury"),
            make("velvet", "Velvet", 0xFF3D1A78, 0xFF1A1A40, 0xE654, "şou, dinner"),
            make("forest", "Meşə", 0xFF2D5016, 0xFF0F2A0F, 0xF050A, "eco bistro"),
            make("rose", "Çəhrayı", 0xFFD81B60, 0xFF880E4F, 0xE393, "desert, cafe"),
            make("aurora", "Aurora", 0xFF667EEA, 0xFF764BA2, 0xE42F, "futuristik"),
            make("peach", "Şaftalı", 0xFFFFAD80, 0xFFEE6F57, 0xE120, "desert, qənnadı"),
            make("storm", "Tufan", 0xFF373B44, 0xFF4286F4, 0xE0EE, "fastfood, enerji"),
            make("sand", "Qum", 0xFFEDC9A1, 0xFFC68B59, 0xE331, "çay evi"),
            make("matrix", "Matrix", 0xFF134E5E, 0xFF71B280, 0xE35E, "açıq mətbəx"),
    };
    return templates;
}

// The match is exact and case-sensitive; an unknown id gives nullopt, and the caller picks the
// fallback.
std::optional<LoginTemplate> LoginTemplate::byId(const QString &id)
{
    for (const LoginTemplate &t : catalogue()) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

const LoginTemplate &LoginTemplate::teal()
{
    // Dereferenced without a check, which holds only as long as the catalogue has an entry with
    // this id.
    static const LoginTemplate fallback = *byId(QStringLiteral("teal"));
    return fallback;
}

void LoginTemplate::build(QPainter &painter, const QRectF &rect) const
{
    if (rect.isEmpty())
        return;
    // value() gives an invalid colour for an empty list instead of asserting, and a list of one
    // colour serves as both ends.
    const QColor first = gradient.value(0);
    const QColor last = gradient.value(gradient.size() - 1);
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Drawn at the device's pixel size of the area, so it covers it exactly.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // An area of 400 x 300 at a ratio of 1.5 asks for 600 x 450 pixels. A side that rounds to 0 is
    // raised to 1, so the size asked for is never empty.
    const QImage picture =
            loginTemplatePicture(*this, (rect.size() * ratio).toSize().expandedTo(QSize(1, 1)));
    if (!picture.isNull()) {
        painter.drawImage(rect, picture);
    } else {
        QLinearGradient base(rect.topLeft(), rect.bottomRight());
        base.setColorAt(0.0, first);
        base.setColorAt(0.55, halfway(first, last));
        base.setColorAt(1.0, last);
        painter.fillRect(rect, base);
    }

    QLinearGradient tint(rect.topLeft(), rect.bottomRight());
    tint.setColorAt(0.0, withOpacity(first, 0.4));
    tint.setColorAt(1.0, withOpacity(last, 0.55));
    painter.fillRect(rect, tint);

    // The centre lies 5% of the height above the middle. In an 800 x 600 area that is (400, 270)
    // with a radius of 780; the bottom corners are about 518 away, so even they get only two
    // thirds of the way to the outer shade.
    const QPointF centre(rect.center().x(), rect.center().y() - rect.height() * 0.05);
    QRadialGradient vignette(centre, 1.3 * std::min(rect.width(), rect.height()));
    vignette.setColorAt(0.0, AppTheme::shade(0));
    vignette.setColorAt(1.0, AppTheme::shade(77));
    painter.fillRect(rect, vignette);
    // Pairs with the save() above, so the clip and the render hint do not leak into what the
    // caller paints next.
    painter.restore();
}

} // namespace velmora::pos
