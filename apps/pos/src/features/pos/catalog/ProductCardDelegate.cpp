/*
 * Paints the products of the selling screen's catalog, either as cards in a grid or as rows in a
 * list. paint() takes the product and its favourite flag from the model and hands them to the card
 * or row painter, which share the image loader and the fade state, both keyed by the trimmed
 * picture URL. Cards show a cached placeholder until the picture has fully faded in, and rows use
 * a plain icon instead. The painters change fonts, pens and brushes freely, because paint() saves
 * the painter before them and restores it after.
 */
#include "ProductCardDelegate.h"

#include "features/catalog/CatalogGridRules.h"
#include "ProductAdd.h"
#include "ProductListModel.h"

#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetHelpers.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CatalogGridRules;

namespace {

constexpr qreal kCardRadius = 14;
constexpr int kBandHeight = 52;
constexpr int kStarDisc = 30;
constexpr int kBadgeHeight = 22;

// A corner radius of half the height makes both ends semicircles; a pill 22 high gets a radius of
// 11.
void paintPill(QPainter &p, const QRectF &rect, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

// Replaces the colour's own alpha instead of multiplying it. The colour is passed by value, so the
// caller's copy stays as it was.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

void paintProductPlaceholder(QPainter &p, const QRectF &area, const QString &productName)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, AppTheme::color(Semantic::pictureTop));
    gradient.setColorAt(1.0, AppTheme::color(Semantic::pictureBottom));
    p.fillRect(area, gradient);
    // The icon is sized from the shorter side so that it fits wide and tall areas alike: an area
    // of 200 by 150 gives 150 * 0.38 = 57.
    const qreal side = std::min(area.width(), area.height()) * 0.38;
    const QRectF iconRect(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    AppIcons::named(iconForName(productName))
            .paint(p, iconRect, withAlpha(AppTheme::primary(), 0.32));
}

ProductCardDelegate::ProductCardDelegate(NetworkImageLoader &loader, NetworkImageFades &fades,
                                         QObject *parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader)
    , m_fades(fades)
{
}

QRect ProductCardDelegate::favoriteHitRect(const QRect &cell)
{
    const QRect card = cell.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    // A finger-sized area around the small disc in the top-right corner.
    const int side = AppTheme::kMinTouchSize;
    // QRect::right() is the last column inside the card, not the edge after it, so the + 1 puts
    // the square flush with the card's right side. paintCard() places the star disc from this same
    // rectangle, which keeps the drawn star inside the area that is hit.
    return QRect(card.right() - side + 1, card.top(), side, side);
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    Q_UNUSED(index);
    // Rows take the width the view offers, but at least 1. The height includes the gap between
    // rows; paintRow() fills just kRowHeight and leaves the gap empty at the bottom of the cell.
    if (m_mode == Mode::row)
        return QSize(std::max(1, option.rect.width()), kRowHeight + kRowGap);
    return m_cellSize;
}

void ProductCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // The product is read through ProductListModel itself, so an index from another model, such as
    // a proxy, paints nothing. The row check does the same for an index beyond the model's current
    // end.
    const auto *model = qobject_cast<const ProductListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    ++m_paintCount;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setFont(option.font);
    QRect cell = option.rect;
    if (m_pressed.isValid() && m_pressed == index) {
        // Pressed cards shrink to 97 % around their centre.
        const QPointF c = QRectF(cell).center();
        // Moving the centre to the origin, scaling and moving back keeps the centre in place. A
        // cell 200 wide shrinks to 194, 3 less on each side, and everything painted afterwards
        // shrinks with it.
        painter->translate(c);
        painter->scale(0.97, 0.97);
        painter->translate(-c);
    }
    if (m_mode == Mode::row)
        paintRow(*painter, cell, model->product(index.row()), model->isFavorite(index.row()));
    else
        paintCard(*painter, cell, model->product(index.row()), model->isFavorite(index.row()));
    painter->restore();
}

QPixmap ProductCardDelegate::placeholderPixmap(const QSize &size, const QString &productName,
                                               qreal dpr) const
{
    // Placeholders differ only by their icon: drawn once per size and icon,
    // already cut to the card's rounded top, so a cell blits instead of
    // filling gradients through a clip path.
    const QString icon = iconForName(productName);
    // The key holds what tells one placeholder from another: logical size, pixel ratio, icon and
    // the primary colour that tints the icon. Two products with the same icon share one pixmap.
    const QString key = QStringLiteral("%1x%2@%3 %4 %5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(dpr)
                                .arg(icon, AppTheme::primary().name(QColor::HexArgb));
    if (const auto found = m_placeholders.constFind(key); found != m_placeholders.cend())
        return *found;
    // Keeps the cache bounded, as resizing the cells adds new keys. It is emptied as a whole once
    // it holds 65 entries, and those still needed are drawn again on the next paint.
    if (m_placeholders.size() > 64)
        m_placeholders.clear();
    // The pixmap is allocated in device pixels and then painted in logical ones: 150 by 100 at a
    // ratio of 2 gives 300 by 200 pixels, while the drawing below still works with 150 by 100.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, and the clip below leaves the two top corners unpainted,
    // so they must be cleared to let the card show through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(topRounded(QRectF(QPointF(0, 0), QSizeF(size))));
    paintProductPlaceholder(painter, QRectF(QPointF(0, 0), QSizeF(size)), productName);
    // Painting has to end before the pixmap is copied into the cache, since the copies share their
    // data.
    painter.end();
    m_placeholders.insert(key, pixmap);
    return pixmap;
}

QPainterPath ProductCardDelegate::topRounded(const QRectF &area)
{
    QPainterPath path;
    // The rounded rectangle reaches one radius below the area, and the intersection cuts that part
    // off. With an area 100 high, the lower curves lie between 100 and 114 and vanish, leaving
    // round top corners and a square bottom edge that meets the text band.
    path.addRoundedRect(area.adjusted(0, 0, 0, kCardRadius), kCardRadius, kCardRadius);
    QPainterPath bounds;
    bounds.addRect(area);
    return path.intersected(bounds);
}

void ProductCardDelegate::paintPicture(QPainter &p, const QRect &area,
                                       const ProductEntity &product) const
{
    // A URL of nothing but spaces counts as no picture, so the loader is not asked for it.
    const QString url = product.imageUrl().value_or(QString()).trimmed();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_loader.pixmap(url, area.size());
    // Without a picture the opacity is 0 and just the placeholder shows. During the fade both are
    // drawn, the picture over the placeholder; at 1.0 the placeholder is skipped.
    const qreal opacity = picture.isNull() ? 0.0 : m_fades.opacity(url);
    if (opacity < 1.0)
        p.drawPixmap(
                area.topLeft(),
                placeholderPixmap(area.size(), product.name(), p.device()->devicePixelRatioF()));
    if (!picture.isNull()) {
        p.save();
        // The picture may be larger than the area, so the clip cuts off what hangs over and rounds
        // the top corners. The save and restore around it keep the clip and the opacity away from
        // the band text painted next.
        p.setClipPath(topRounded(QRectF(area)));
        // Covering the area, aligned on its bottom centre.
        const QRect target(area.center().x() - picture.width() / 2,
                           area.bottom() + 1 - picture.height(), picture.width(), picture.height());
        p.setOpacity(opacity);
        p.drawPixmap(target, picture);
        p.restore();
    }
}

void ProductCardDelegate::paintCard(QPainter &p, const QRect &cell, const ProductEntity &product,
                                    bool favorite) const
{
    const QRect card = cell.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), kCardRadius, kCardRadius);

    // A soft shadow under a light card, then the card on the surface colour.
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::shade(AppTheme::isDark() ? 60 : 22));
    p.drawRoundedRect(QRectF(card).translated(0, 2), kCardRadius, kCardRadius);
    p.setBrush(AppTheme::surface());
    p.drawPath(shape);

    // The band takes the lowest 52 of the card and the picture all the rest: a card 200 high
    // leaves 148 for the picture.
    const QRect band(card.left(), card.bottom() + 1 - kBandHeight, card.width(), kBandHeight);
    const QRect picture(card.left(), card.top(), card.width(), card.height() - kBandHeight);
    paintPicture(p, picture, product);

    // Name and price on the surface band.
    const QRect text = band.adjusted(10, 6, -10, -6);
    p.setFont(fontOf(p.font(), 14, QFont::DemiBold));
    p.setPen(AppTheme::textPrimary2());
    // The band's inner height of 52 - 12 = 40 is split into two lines of 20, name above price. The
    // font is set first because the eliding measures with it.
    const QRect nameRect(text.left(), text.top(), text.width(), text.height() / 2);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(product.name(), Qt::ElideRight, nameRect.width()));
    p.setFont(fontOf(p.font(), 14, QFont::Bold));
    p.setPen(AppTheme::controlText());
    p.drawText(QRect(text.left(), nameRect.bottom() + 1, text.width(), text.height() / 2),
               Qt::AlignLeft | Qt::AlignVCenter, priceText(product.price()));

    // The "+" badge: the product opens the modifier picker.
    if (productHasModifiers(product)) {
        const QRectF plus(card.right() - 8 - 24, band.top() - 8 - 24, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::control());
        p.drawEllipse(plus);
        p.setPen(AppTheme::onControl());
        p.setFont(fontOf(p.font(), 16, QFont::Bold));
        p.drawText(plus, Qt::AlignCenter, QStringLiteral("+"));
    }

    const StockLevel level = stockLevel(product);
    if (level != StockLevel::none) {
        // Set before measuring, since the pill's width follows from the label: a text 40 wide
        // gives a pill of 56, with 8 on either side.
        p.setFont(fontOf(p.font(), 12, QFont::DemiBold));
        const QString label = stockBadgeText(product);
        const int width = p.fontMetrics().horizontalAdvance(label) + 16;
        const QRectF badge(card.left() + 8, card.top() + 8, width, kBadgeHeight);
        paintPill(p, badge, stockColor(level));
        p.setPen(AppTheme::color(Semantic::onColour));
        p.drawText(badge, Qt::AlignCenter, label);
    }

    // The favourite star on a dark translucent disc.
    const QRect hit = favoriteHitRect(cell);
    const QRectF disc(hit.right() + 1 - 8 - kStarDisc, card.top() + 8, kStarDisc, kStarDisc);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::shade(90));
    p.drawEllipse(disc);
    const QRectF star = disc.adjusted(6, 6, -6, -6);
    if (favorite)
        AppIcons::named(QStringLiteral("star")).paint(p, star, AppTheme::color(Semantic::warning));
    else
        AppIcons::named(QStringLiteral("star_border"))
                .paint(p, star, AppTheme::color(Semantic::onColour));

    // Painted after the picture, texts, badges and star so that the veil dims them all, with the
    // label on top at full strength.
    if (level == StockLevel::out) {
        p.fillPath(shape, AppTheme::shade(140)); // black at 55 %
        p.setFont(fontOf(p.font(), 15, QFont::Bold));
        p.setPen(AppTheme::color(Semantic::danger));
        p.drawText(card, Qt::AlignCenter, t(tr::catalogOutOfStockShort));
    }

    // Comes last, so the edit frame and button stay visible on an out-of-stock card too.
    if (m_editMode) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(AppTheme::control(), 0.08));
        p.drawPath(shape);
        p.setPen(QPen(AppTheme::control(), 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its line, so the inset of 1 keeps the outline
        // within the card.
        p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), kCardRadius, kCardRadius);
        const int side = AppTheme::kMinTouchSize;
        const QRectF edit(QRectF(card).center().x() - side / 2.0,
                          QRectF(card).center().y() - side / 2.0, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::control());
        p.drawEllipse(edit);
        AppIcons::named(QStringLiteral("edit"))
                .paint(p, edit.adjusted(11, 11, -11, -11), AppTheme::onControl());
    }
}

void ProductCardDelegate::paintRow(QPainter &p, const QRect &cell, const ProductEntity &product,
                                   bool favorite) const
{
    const QRect row(cell.left(), cell.top(), cell.width(), kRowHeight);
    // The half-pixel inset centres the 1-wide pen on whole pixels, which keeps the straight edges
    // sharp under antialiasing.
    const QRectF frame = QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(AppTheme::borderColor(), 1));
    p.setBrush(AppTheme::surface());
    p.drawRoundedRect(frame, 10, 10);

    // The thumbnail: the picture, or a restaurant icon without one or when it fails.
    const QRect thumb(row.left() + 10, row.top() + 10, row.height() - 20, row.height() - 20);
    QPainterPath thumbShape;
    thumbShape.addRoundedRect(QRectF(thumb), 8, 8);
    const QString url = product.imageUrl().value_or(QString()).trimmed();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_loader.pixmap(url, thumb.size());
    p.save();
    p.setClipPath(thumbShape);
    p.fillRect(thumb, withAlpha(AppTheme::control(), 0.08));
    if (picture.isNull()) {
        AppIcons::named(QStringLiteral("restaurant"))
                .paint(p, QRectF(thumb).adjusted(12, 12, -12, -12), AppTheme::textSecondary());
    } else {
        // While the picture fades in, the tinted square painted above shows through it.
        p.setOpacity(m_fades.opacity(url));
        p.drawPixmap(QRect(thumb.center().x() - picture.width() / 2,
                           thumb.center().y() - picture.height() / 2, picture.width(),
                           picture.height()),
                     picture);
    }
    // Drops the clip and the opacity; otherwise the price and name would be cut to the thumbnail's
    // shape.
    p.restore();

    // Right side: add icon, price, favourite mark.
    const int addSide = 28;
    // The right side is laid out from the edge inwards and the name gets what is left. With
    // row.right() at 399 the icon starts at 359, a price 50 wide starts at 297, and the text ends
    // at 285, or at 257 when the star is shown.
    const QRectF add(row.right() - 12 - addSide, row.center().y() - addSide / 2.0, addSide,
                     addSide);
    AppIcons::named(QStringLiteral("add_circle_outline")).paint(p, add, AppTheme::controlText());
    p.setFont(fontOf(p.font(), 15, QFont::Bold));
    const QString price = priceText(product.price());
    const int priceWidth = p.fontMetrics().horizontalAdvance(price);
    const QRect priceRect(int(add.left()) - 12 - priceWidth, row.top(), priceWidth, row.height());
    p.setPen(AppTheme::controlText());
    p.drawText(priceRect, Qt::AlignRight | Qt::AlignVCenter, price);
    int textRight = priceRect.left() - 12;
    if (favorite) {
        const QRectF star(textRight - 20, row.center().y() - 10, 20, 20);
        AppIcons::named(QStringLiteral("star")).paint(p, star, AppTheme::color(Semantic::warning));
        textRight = int(star.left()) - 8;
    }

    const int textLeft = thumb.right() + 14;
    const bool out = stockLevel(product) == StockLevel::out;
    p.setFont(fontOf(p.font(), 15, QFont::DemiBold));
    p.setPen(AppTheme::textPrimary2());
    // The width is held at 0 or more for rows too narrow for a name. When out of stock, the name
    // sits at the bottom of a box slightly taller than half the row, making room for the notice
    // below: a row 64 high gives a box of 36, and the notice starts at 38.
    const QRect nameRect(textLeft, row.top(), std::max(0, textRight - textLeft),
                         out ? row.height() / 2 + 4 : row.height());
    p.drawText(nameRect, Qt::AlignLeft | (out ? Qt::AlignBottom : Qt::AlignVCenter),
               p.fontMetrics().elidedText(product.name(), Qt::ElideRight, nameRect.width()));
    if (out) {
        p.setFont(fontOf(p.font(), 12, QFont::DemiBold));
        p.setPen(AppTheme::color(Semantic::danger));
        p.drawText(QRect(textLeft, nameRect.bottom() + 3, nameRect.width(), 18),
                   Qt::AlignLeft | Qt::AlignTop, t(tr::catalogOutOfStock));
    }
}

} // namespace velmora::pos
