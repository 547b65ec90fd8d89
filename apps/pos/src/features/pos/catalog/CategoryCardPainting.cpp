#include "CategoryCardPainting.h"

#include "CategoryCardStyle.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/combo.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <functional>

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace CategoryCardPainting {

namespace {

void paintIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color,
               AppIcon::Form form)
{
    AppIcon icon = AppIcons::named(name);
    // A name the icon font does not know draws nothing rather than a box.
    if (icon.family == AppIcon::Family::material && icon.codepoint == 0)
        return;
    icon.form = form;
    icon.paint(painter, rect, color);
}

// A card's picture: the image of its address once the loader has it (faded in
// over the stand-in as it arrives), covering the card; the stand-in while it
// loads, when it fails and without an address.
void paintCardPicture(QPainter &painter, const QRectF &rect, const std::optional<QString> &imageUrl,
                      const Pictures *pictures, const std::function<void()> &standIn)
{
    // Trimming makes an address of nothing but blanks count as no address.
    const QString url = imageUrl.value_or(QString()).trimmed();
    // Rounded outward to whole pixels, so the picture asked for is not smaller than the card: from
    // x 10.4 to 150.2 the width is 141 (10 to 151).
    const QSize size = rect.toAlignedRect().size();
    const QPixmap picture =
            url.isEmpty() || !pictures ? QPixmap() : pictures->loader.pixmap(url, size);
    const qreal opacity = picture.isNull() ? 0.0 : pictures->fades.opacity(url);
    if (opacity < 1.0)
        standIn();
    if (picture.isNull())
        return;
    painter.save();
    // Multiplied rather than set, so a card that is already faded stays so: at 0.45 with the
    // picture half faded in, it is drawn at 0.225.
    painter.setOpacity(painter.opacity() * opacity);
    // The picture keeps its own size and is centred, not stretched to the card. Whatever reaches
    // past the card is cut by the rounded clip both callers have set.
    const QRectF target(rect.center().x() - picture.width() / 2.0,
                        rect.center().y() - picture.height() / 2.0, picture.width(),
                        picture.height());
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.restore();
}

// Black from `top` to `bottom` opacity, top to bottom.
void paintDarkening(QPainter &painter, const QRectF &rect, qreal top, qreal bottom)
{
    // The fractions become steps of 255: 0.15 gives 38 at the top edge and 0.55 gives 140 at the
    // bottom.
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    shade.setColorAt(0, AppTheme::shade(qRound(255 * top)));
    shade.setColorAt(1, AppTheme::shade(qRound(255 * bottom)));
    painter.fillRect(rect, shade);
}

// The text in at most two lines, the second cut with an ellipsis, centred in
// `rect`, over a soft shadow.
void paintName(QPainter &painter, const QRectF &rect, const QString &text, const QColor &color)
{
    QFont font = painter.font();
    // A ninth of the card's width, held between 13 and 18 before the text scale applies: 135 wide
    // gives 15, 100 wide gives 13 instead of 11.
    font.setPixelSize(TextScale::pixels(std::clamp(qRound(rect.width() / 9), 13, 18)));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // 8 on either side; the drawing below starts at the same 8 from the left.
    const qreal width = rect.width() - 16;

    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes all the remaining text, not just the part the layout would
            // fit, so that elidedText sees the overflow and adds the ellipsis. simplified() turns
            // line breaks in that rest into spaces.
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();

    const qreal lineHeight = metrics.height();
    // Centres the block, whether it has one line or two: two lines of 20 around a centre at 100
    // start at 80.
    const qreal top = rect.center().y() - lineHeight * lines.size() / 2;
    painter.save();
    painter.setFont(font);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(rect.left() + 8, top + i * lineHeight, width, lineHeight);
        painter.setPen(AppTheme::shade(110));
        painter.drawText(lineRect.translated(0, 1), Qt::AlignCenter, lines[i]);
        painter.setPen(color);
        painter.drawText(lineRect, Qt::AlignCenter, lines[i]);
    }
    painter.restore();
}

// A small round mark on a dark disc (the drag handle and the edit mark).
void paintMark(QPainter &painter, const QPointF &centre, const QString &iconName)
{
    const qreal radius = 13;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::shade(110));
    painter.drawEllipse(centre, radius, radius);
    // An 18 square reaches about 12.7 from its centre to a corner, so the icon stays within the
    // disc's radius of 13.
    paintIcon(painter, QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), iconName,
              AppTheme::color(Semantic::onColour), AppIcon::Form::filled);
    painter.restore();
}

void paintEditBorder(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppTheme::control(), 3));
    // A pen 3 wide lies half on either side of its path, so an inset of 1.5 keeps the whole stroke
    // inside the card: on a card from 0 to 160 the path runs from 1.5 to 158.5. The radius shrinks
    // a little with the inset to follow the card's corner.
    painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), kCardRadius - 1, kCardRadius - 1);
    painter.restore();
}

QPainterPath roundedPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kCardRadius, kCardRadius);
    return path;
}

// Absent and empty count alike, so callers need only one test.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QColor productCategoryColor(const CategoryEntity &category)
{
    return CategoryCardStyle::parseHex(category.color(), AppTheme::primary());
}

QColor comboCategoryColor(const ComboCategoryEntity &category)
{
    return CategoryCardStyle::parseHex(category.color(), AppTheme::color(Semantic::combo));
}

void paintGradientPlaceholder(QPainter &painter, const QRectF &rect, const QColor &color,
                              const QString &name, const QString &emoji)
{
    painter.save();
    QLinearGradient diagonal(rect.topLeft(), rect.bottomRight());
    diagonal.setColorAt(0, color.lighter(125));
    diagonal.setColorAt(1, color.darker(130));
    painter.fillRect(rect, diagonal);

    // The glow sits on the top right corner and fades out at 60% of the width, 120 on a card 200
    // wide. Past that radius the gradient continues its last stop, so filling the whole rectangle
    // adds nothing there.
    const qreal glowRadius = rect.width() * 0.6;
    QRadialGradient glow(rect.topRight(), glowRadius);
    glow.setColorAt(0, AppTheme::veil(70));
    glow.setColorAt(1, AppTheme::veil(0));
    painter.fillRect(rect, glow);

    // Scaled to the shorter side so that it fits cards that are not square: 200 by 174 gives about
    // 66.
    const qreal size = std::min(rect.width(), rect.height()) * 0.38;
    const QRectF centre(rect.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    if (!emoji.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(qRound(size));
        painter.setFont(font);
        painter.setPen(AppTheme::color(Semantic::onColour));
        // drawText clips to its box, and an emoji can be wider than its pixel size, so the box
        // gets one more size of room on each side. The centre stays where it is.
        painter.drawText(centre.adjusted(-size, 0, size, 0), Qt::AlignCenter, emoji);
    } else {
        QColor faded(AppTheme::color(Semantic::onColour));
        faded.setAlphaF(0.45);
        paintIcon(painter, centre, CategoryCardStyle::smartIconName(name), faded,
                  AppIcon::Form::outlined);
    }
    painter.restore();
}

void paintProductCard(QPainter &painter, const QRectF &rect, const CategoryEntity &category,
                      bool editMode, const Pictures *pictures)
{
    const QColor color = productCategoryColor(category);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersected rather than replaced, so a clip already set on the painter still holds.
    painter.setClipPath(roundedPath(rect), Qt::IntersectClip);
    // The base under everything else: it keeps the background from showing through transparent
    // parts of a picture.
    painter.fillRect(rect, color);
    paintCardPicture(painter, rect, category.imageUrl(), pictures, [&] {
        paintGradientPlaceholder(painter, rect, color, category.name(),
                                 category.iconEmoji().value_or(QString()));
    });
    paintDarkening(painter, rect, 0.15, 0.55);
    // The surface colour, which is light in light themes; where a dark theme's
    // surface would vanish on the darkened picture, white.
    const QColor surface = AppTheme::surface();
    // The name's band starts 62% down and ends 6 above the bottom edge; on a card 200 high it runs
    // from 124 to 194.
    paintName(painter, rect.adjusted(0, rect.height() * 0.62, 0, -6), category.name(),
              surface.lightnessF() >= 0.5 ? surface : AppTheme::color(Semantic::onColour));
    // The border and marks are drawn without the rounded clip, whose edge would cut into the
    // border's smoothed outline. The restore at the end brings back the caller's clip.
    painter.setClipping(false);
    if (editMode) {
        paintEditBorder(painter, rect);
        // The marks' centres lie 20 in from the corner; with a radius of 13 that leaves 7 clear to
        // each edge.
        paintMark(painter, rect.topLeft() + QPointF(20, 20), QStringLiteral("drag_indicator"));
        paintMark(painter, rect.topRight() + QPointF(-20, 20), QStringLiteral("edit"));
    }
    painter.restore();
}

void paintComboCard(QPainter &painter, const QRectF &rect, const ComboCategoryEntity &category,
                    bool editMode, const Pictures *pictures)
{
    const QColor color = comboCategoryColor(category);
    const bool active = category.isActive();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Holds until the final restore, so badges, name and edit marks fade along with the card.
    if (!active)
        painter.setOpacity(painter.opacity() * 0.45);
    painter.setClipPath(roundedPath(rect), Qt::IntersectClip);
    painter.fillRect(rect, color);
    if (hasText(category.imageUrl())) {
        // A plain box of the colour while the image loads and when it fails.
        paintCardPicture(painter, rect, category.imageUrl(), pictures, [] {});
    } else {
        const QColor text = AppTheme::textPrimary2();
        // 70% of the category's colour and 30% of the text colour, channel by channel: red 1.0
        // with a text red of 0.2 gives 0.76.
        const QColor mixed = QColor::fromRgbF(color.redF() * 0.7 + text.redF() * 0.3,
                                              color.greenF() * 0.7 + text.greenF() * 0.3,
                                              color.blueF() * 0.7 + text.blueF() * 0.3);
        QLinearGradient diagonal(rect.topLeft(), rect.bottomRight());
        diagonal.setColorAt(0, color);
        diagonal.setColorAt(1, mixed);
        painter.fillRect(rect, diagonal);
    }
    paintDarkening(painter, rect, 0.15, 0.60);

    // The badge: what this card is.
    QFont small = painter.font();
    small.setPixelSize(TextScale::pixels(11));
    small.setWeight(QFont::Bold);
    const QString label = t(tr::comboLabel);
    // Measured with the same font that draws it, because the label's length depends on the
    // language.
    const qreal labelWidth = QFontMetricsF(small).horizontalAdvance(label);
    // Of the extra 30, 22 hold the icon before the text and 4 the right margin, which leaves the
    // label 4 more than its measured width, so it is not clipped.
    const QRectF badge(rect.left() + 8, rect.top() + 8, labelWidth + 30, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::surface());
    painter.drawRoundedRect(badge, 8, 8);
    paintIcon(painter, QRectF(badge.left() + 5, badge.top() + 4, 14, 14),
              QStringLiteral("dinner_dining"), color, AppIcon::Form::outlined);
    painter.setFont(small);
    painter.setPen(color);
    painter.drawText(badge.adjusted(22, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, label);

    if (!active) {
        const QString notActive = t(tr::catalogNotActive);
        const qreal width = QFontMetricsF(small).horizontalAdvance(notActive) + 14;
        // Placed from the right edge, so a longer translation grows to the left, inside the card.
        const QRectF mark(rect.right() - 8 - width, rect.top() + 8, width, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::shade(qRound(255 * 0.7)));
        painter.drawRoundedRect(mark, 8, 8);
        painter.setPen(AppTheme::color(Semantic::onColour));
        painter.drawText(mark, Qt::AlignCenter, notActive);
    }

    // Taking 24 off the top moves the name's centre down by 12, away from the badges.
    paintName(painter, rect.adjusted(0, 24, 0, 0), category.name(),
              AppTheme::color(Semantic::onColour));
    painter.setClipping(false);
    if (editMode) {
        paintEditBorder(painter, rect);
        // Sits at the bottom because the badges take the top corners. There is no drag handle:
        // combo cards are not reordered.
        paintMark(painter, rect.bottomRight() + QPointF(-20, -20), QStringLiteral("edit"));
    }
    painter.restore();
}

// Meant to go over a card that is already painted: the tint covers only a quarter, so the card
// beneath stays recognisable.
void paintDropMark(QPainter &painter, const QRectF &rect)
{
    QColor tint = AppTheme::success();
    tint.setAlphaF(0.25);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tint);
    painter.setPen(QPen(AppTheme::success(), 3));
    painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), kCardRadius - 1, kCardRadius - 1);
    const qreal size = std::min(rect.width(), rect.height()) * 0.4;
    paintIcon(painter, QRectF(rect.center() - QPointF(size / 2, size / 2), QSizeF(size, size)),
              QStringLiteral("arrow_downward"), AppTheme::color(Semantic::onColour),
              AppIcon::Form::rounded);
    painter.restore();
}

void paintSectionHeader(QPainter &painter, const QRectF &rect, const QString &iconName,
                        const QString &text, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal iconSize = 22;
    paintIcon(painter, QRectF(rect.left(), rect.center().y() - iconSize / 2, iconSize, iconSize),
              iconName, color, AppIcon::Form::outlined);
    QFont font = painter.font();
    font.setPixelSize(TextScale::pixels(17));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect.adjusted(iconSize + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

} // namespace CategoryCardPainting

} // namespace velmora::pos
