#include "AppIcons.h"

#include "AppTheme.h"
#include "platform/theme/AppFonts.h"
#include "icons/MaterialIconTable.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <string_view>

// The drawings live in this library's icons.qrc; a library keeps its
// resources only when something names them.
static void ensureIconResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)loaded;
}

using namespace velmora::platform;

namespace velmora::theme {

namespace {
// Code points of the standard icon font (Material Icons).
constexpr char32_t kDashboard = 0xe871;
constexpr char32_t kSettings = 0xe8b8;
constexpr char32_t kHome = 0xe88a;
constexpr char32_t kStarBorder = 0xe83a;
constexpr char32_t kViewModule = 0xe8f0;
constexpr char32_t kViewList = 0xe8ef;
constexpr char32_t kPrint = 0xe8ad;
constexpr char32_t kBarChart = 0xe26b;
constexpr char32_t kHistory = 0xe889;
constexpr char32_t kReceiptLong = 0xef6e;

AppIcon cupertino(const char *name)
{
    AppIcon icon;
    icon.family = AppIcon::Family::cupertino;
    icon.svgResource = QStringLiteral(":/icons/cupertino/%1.svg").arg(QLatin1String(name));
    return icon;
}

AppIcon glyph(char32_t codepoint, AppIcon::Form form)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.form = form;
    icon.codepoint = codepoint;
    return icon;
}

// The font carries the filled form only. The outlined form is the glyph's
// contour drawn as a line; the rounded form is the filled glyph with a round
// joined line around it, which softens every corner.
void paintGlyph(QPainter &painter, const QRectF &rect, const QColor &color, char32_t codepoint,
                AppIcon::Form form)
{
    const QString family = AppIcons::materialFamily();
    // Code point 0 is the icon of an unknown name: it draws nothing.
    if (family.isEmpty() || codepoint == 0)
        return;
    const qreal size = std::min(rect.width(), rect.height());
    QFont font(family);
    font.setPixelSize(std::max(1, qRound(size)));
    const QString text = QString::fromUcs4(&codepoint, 1);
    const QFontMetricsF metrics(font);
    const qreal x = rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2;
    const qreal y = rect.top() + (rect.height() - metrics.ascent() - metrics.descent()) / 2
            + metrics.ascent();
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (form) {
    case AppIcon::Form::filled: painter.fillPath(path, color); break;
    case AppIcon::Form::outlined: {
        QPen pen(color, std::max(1.0, size / 13.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.strokePath(path, pen);
        break;
    }
    case AppIcon::Form::rounded: {
        painter.fillPath(path, color);
        // Thin enough to keep the narrow gaps of grid-like glyphs open.
        QPen pen(color, size / 36.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
        break;
    }
    }
    painter.restore();
}

void paintSvg(QPainter &painter, const QRectF &rect, const QColor &color, const QString &resource)
{
    ensureIconResources();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * dpr).toSize().expandedTo(QSize(1, 1));
    // The drawings are black lines; tint them by keeping their alpha only.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    painter.drawImage(rect, image);
}

class AppIconEngine : public QIconEngine
{
public:
    AppIconEngine(AppIcon icon, QColor color)
        : m_icon(std::move(icon))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        m_icon.paint(*painter, rect, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new AppIconEngine(m_icon, m_color); }

private:
    AppIcon m_icon;
    QColor m_color;
};
} // namespace

void AppIcon::paint(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    if (family == Family::cupertino)
        paintSvg(painter, rect, color, svgResource);
    else
        paintGlyph(painter, rect, color, codepoint, form);
}

QPixmap AppIcon::pixmap(int size, const QColor &color, qreal devicePixelRatio) const
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(painter, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon AppIcon::icon(const QColor &color) const
{
    return QIcon(new AppIconEngine(*this, color.isValid() ? color : AppTheme::textSecondary()));
}

QString AppIcons::materialFamily()
{
    // Material Icons, embedded from Debian's fonts-material-design-icons-iconfont
    // (Apache-2.0; see /usr/share/doc/fonts-material-design-icons-iconfont/copyright).
    static const QString family = [] {
        const int id =
                AppFonts::addEmbeddedFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

AppIcon AppIcons::pick(const AppIcon &cupertino, const AppIcon &filled, const AppIcon &outlined,
                       const AppIcon &rounded)
{
    switch (AppTheme::iconStyle()) {
    case AppIconStyle::cupertino: return cupertino;
    case AppIconStyle::rounded: return rounded;
    case AppIconStyle::filled: return filled;
    case AppIconStyle::standard:
    case AppIconStyle::boldOutlined: return outlined;
    }
    return outlined;
}

namespace {
using Form = AppIcon::Form;
}

#define APP_ICON(name, svg, cp) \
    AppIcon AppIcons::name() \
    { \
        return pick(cupertino(svg), glyph(cp, Form::filled), glyph(cp, Form::outlined), \
                    glyph(cp, Form::rounded)); \
    }

APP_ICON(dashboard, "square_grid_2x2", kDashboard)
APP_ICON(settings, "gear", kSettings)
APP_ICON(home, "house", kHome)
APP_ICON(viewGrid, "square_grid_3x2", kViewModule)
APP_ICON(viewList, "list_bullet", kViewList)
APP_ICON(printer, "printer", kPrint)
APP_ICON(reports, "chart_bar", kBarChart)
APP_ICON(history, "clock", kHistory)
APP_ICON(receipts, "doc_plaintext", kReceiptLong)

#undef APP_ICON

namespace {
constexpr bool glyphsSorted()
{
    return std::is_sorted(material_icons::kGlyphs.begin(), material_icons::kGlyphs.end(),
                          [](const auto &a, const auto &b) { return a.name < b.name; });
}
static_assert(glyphsSorted(), "the icon name table must be sorted for the binary search");

char32_t codepointNamed(const QString &materialName)
{
    // Glyph names are short lower-case ASCII; anything else names no glyph.
    const QByteArray latin = materialName.toLatin1();
    if (latin.size() != materialName.size() || latin.size() > 64)
        return 0;
    const std::string_view name(latin.constData(), std::size_t(latin.size()));
    const auto &glyphs = material_icons::kGlyphs;
    const auto found =
            std::lower_bound(glyphs.begin(), glyphs.end(), name,
                             [](const auto &g, std::string_view n) { return g.name < n; });
    return found != glyphs.end() && found->name == name ? found->codepoint : 0;
}
} // namespace

AppIcon AppIcons::named(const QString &materialName)
{
    const char32_t codepoint = codepointNamed(materialName);
    if (codepoint == 0)
        return glyph(0, Form::filled);
    // The named glyphs have no drawing in the iOS-style set: that style shows
    // them in the outlined form, the nearest to its line drawings.
    switch (AppTheme::iconStyle()) {
    case AppIconStyle::filled: return glyph(codepoint, Form::filled);
    case AppIconStyle::rounded: return glyph(codepoint, Form::rounded);
    case AppIconStyle::cupertino:
    case AppIconStyle::standard:
    case AppIconStyle::boldOutlined: return glyph(codepoint, Form::outlined);
    }
    return glyph(codepoint, Form::outlined);
}

// The star is an outline in every form but the rounded one: its filled and
// outlined columns are both the outline glyph drawn as it is.
AppIcon AppIcons::favoriteOff()
{
    return pick(cupertino("star"), glyph(kStarBorder, Form::filled),
                glyph(kStarBorder, Form::filled), glyph(kStarBorder, Form::rounded));
}

} // namespace velmora::theme
