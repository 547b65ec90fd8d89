/*
 * Paints a combo as a card, from back to front: picture or gradient, darkening shade, badges, name
 * with components, price pill and, in edit mode, an outline with a pencil button. paint() takes
 * the row from the ComboListModel, the picture from the shared loader and its opacity from the
 * shared fades. The pressed index and the edit mode are only read here, so a change to either
 * shows at the next repaint.
 */
#include "ComboCardDelegate.h"

#include "features/catalog/CatalogGridRules.h"
#include "features/catalog/ComboListModel.h"

#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/combo.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CatalogGridRules;

namespace {

constexpr qreal kRadius = 16;

// Centred text of at most `maxLines` lines, the last one cut with an ellipsis.
void drawLines(QPainter &p, const QRectF &area, const QString &text, int maxLines)
{
    const QFontMetricsF metrics(p.font());
    QTextLayout layout(text, p.font());
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    // Stops early when the text runs out, so a short text takes fewer lines than allowed.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        QString piece = text.mid(line.textStart(), line.textLength());
        start = line.textStart() + line.textLength();
        // On the last allowed line everything still left is handed to the elision, not just the
        // part that fits, or no ellipsis would appear. With two lines and 50 characters, a second
        // line covering 20 to 37 leaves start at 38, so the text from 20 on is elided.
        if (lines.size() == maxLines - 1 && start < text.size())
            piece = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, area.width());
        // A wrapped line keeps its trailing space, which would push the centred text off the
        // middle.
        lines << piece.trimmed();
    }
    layout.endLayout();
    qreal y = area.top();
    for (const QString &line : std::as_const(lines)) {
        p.drawText(QRectF(area.left(), y, area.width(), metrics.height()), Qt::AlignHCenter, line);
        y += metrics.height();
    }
}

} // namespace

ComboCardDelegate::ComboCardDelegate(NetworkImageLoader &loader, NetworkImageFades &fades,
                                     QObject *parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader)
    , m_fades(fades)
{
}

// Fills a plain rectangle; the rounded corners come from the clip that paint() has set.
void ComboCardDelegate::paintPlaceholder(QPainter &p, const QRectF &area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, AppTheme::color(Semantic::combo));
    gradient.setColorAt(
            1.0, AppTheme::mix(AppTheme::color(Semantic::combo), AppTheme::textPrimary2(), 0.30));
    p.fillRect(area, gradient);
}

void ComboCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // Needs the view to use the ComboListModel directly: with a proxy model in between the cast
    // fails and nothing is drawn.
    const auto *model = qobject_cast<const ComboListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const ComboListModel::Row &row = model->row(index.row());
    const ComboEntity &combo = row.combo;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(option.font);
    if (m_pressed.isValid() && m_pressed == index) {
        // Shrinks the pressed card around its own centre; scaling alone would pull it towards the
        // painter's origin. A cell 200 wide becomes 194, 3 less on each side.
        const QPointF c = QRectF(option.rect).center();
        p.translate(c);
        p.scale(0.97, 0.97);
        p.translate(-c);
    }
    const QRect card = option.rect.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), kRadius, kRadius);
    // An inactive combo is drawn faded as a whole.
    if (!combo.isActive())
        p.setOpacity(0.45);

    // This inner save limits the clip to the picture and its shade. The opacity of an inactive
    // combo was set before it and so still holds after the restore.
    p.save();
    p.setClipPath(shape);
    p.fillRect(card, AppTheme::color(Semantic::combo));
    const QString url = combo.imageUrl().value_or(QString()).trimmed();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_loader.pixmap(url, card.size());
    // No picture counts as opacity 0, so the placeholder is drawn. It also stays underneath while
    // a picture fades in, until that is fully opaque.
    const qreal fade = picture.isNull() ? 0.0 : m_fades.opacity(url);
    if (fade < 1.0)
        paintPlaceholder(p, card);
    if (!picture.isNull()) {
        p.save();
        // Multiplied, not replaced, so an inactive combo stays faded: halfway through the fade its
        // picture has 0.45 * 0.5 = 0.225.
        p.setOpacity(p.opacity() * fade);
        p.drawPixmap(QRect(card.center().x() - picture.width() / 2,
                           card.center().y() - picture.height() / 2, picture.width(),
                           picture.height()),
                     picture);
        p.restore();
    }
    QLinearGradient shade(card.topLeft(), card.bottomLeft());
    shade.setColorAt(0.0, AppTheme::shade(38));
    shade.setColorAt(1.0, AppTheme::shade(178));
    p.fillRect(card, shade);
    p.restore();

    // The combo badge, top left.
    p.setFont(fontOf(option.font, 11, QFont::Bold));
    const QString label = t(tr::comboLabel);
    // The extra 36 holds the icon from 6 to 22, the start of the text at 26 and 10 to the right of
    // it.
    const qreal badgeWidth = p.fontMetrics().horizontalAdvance(label) + 36;
    const QRectF badge(card.left() + 8, card.top() + 8, badgeWidth, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::color(Semantic::onColour));
    p.drawRoundedRect(badge, 11, 11);
    AppIcon dinner = AppIcons::named(QStringLiteral("dinner_dining"));
    dinner.form = AppIcon::Form::outlined;
    dinner.paint(p, QRectF(badge.left() + 6, badge.top() + 3, 16, 16),
                 AppTheme::color(Semantic::combo));
    p.setPen(AppTheme::color(Semantic::combo));
    p.drawText(badge.adjusted(26, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, label);

    if (!combo.isActive()) {
        p.setFont(fontOf(option.font, 11, QFont::DemiBold));
        const QString text = t(tr::catalogNotActive);
        const qreal width = p.fontMetrics().horizontalAdvance(text) + 16;
        const QRectF mark(card.right() - 8 - width, card.top() + 8, width, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::shade(178));
        p.drawRoundedRect(mark, 11, 11);
        p.setPen(AppTheme::color(Semantic::onColour));
        p.drawText(mark, Qt::AlignCenter, text);
    }

    // Name and components in the centre.
    const QRectF middle = QRectF(card).adjusted(12, 38, -12, -44);
    p.setPen(AppTheme::color(Semantic::onColour));
    p.setFont(fontOf(option.font, 16, QFont::Bold));
    const QFontMetricsF nameMetrics(p.font());
    // A row without component labels shows its number of items instead.
    QString details = row.labels.join(QStringLiteral(" • "));
    if (row.labels.isEmpty())
        details = QString::number(row.itemCount) + QLatin1Char(' ') + t(tr::comboItemsCount);
    QFont detailFont = fontOf(option.font, 12, QFont::Medium);
    // Room for three lines, or for what the name leaves free if that is less, but not below zero.
    // With 50 in the middle, a name of 20 and lines of 15, 26 remain, which makes one whole line
    // below.
    const qreal detailHeight =
            std::min<qreal>(QFontMetricsF(detailFont).height() * 3,
                            std::max<qreal>(0, middle.height() - nameMetrics.height() - 4));
    // Name and details are centred as one block, so the name moves up as the details get taller.
    const qreal blockHeight = nameMetrics.height() + 4 + detailHeight;
    const qreal top = middle.center().y() - blockHeight / 2;
    p.drawText(QRectF(middle.left(), top, middle.width(), nameMetrics.height()), Qt::AlignHCenter,
               nameMetrics.elidedText(combo.name(), Qt::ElideRight, middle.width()));
    p.setFont(detailFont);
    p.setPen(AppTheme::veil(220));
    // At least one line is drawn, even when the height left is smaller than a line.
    const int detailLines = std::max(1, int(detailHeight / QFontMetricsF(detailFont).height()));
    drawLines(p,
              QRectF(middle.left(), top + nameMetrics.height() + 4, middle.width(), detailHeight),
              details, std::min(3, detailLines));

    // The price pill along the bottom.
    p.setFont(fontOf(option.font, 14, QFont::Bold));
    const QString price = priceText(combo.price());
    // 12 of padding on each side of the price; the corner radius of 14 is half the height, which
    // gives round ends.
    const qreal pillWidth = p.fontMetrics().horizontalAdvance(price) + 24;
    const QRectF pill(QRectF(card).center().x() - pillWidth / 2, card.bottom() - 10 - 28, pillWidth,
                      28);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::surface());
    p.drawRoundedRect(pill, 14, 14);
    p.setPen(AppTheme::color(Semantic::combo));
    p.drawText(pill, Qt::AlignCenter, price);

    if (m_editMode) {
        // Back to full opacity, so the outline and the button do not fade with an inactive combo.
        p.setOpacity(1.0);
        p.setPen(QPen(AppTheme::control(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), kRadius, kRadius);
        // On an inactive card the "not active" mark fills the top right corner from 8 to 30, so
        // the button starts at 36 there.
        const QRectF edit(card.right() - 8 - 32, card.top() + (combo.isActive() ? 8 : 36), 32, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::control());
        p.drawEllipse(edit);
        AppIcons::named(QStringLiteral("edit"))
                .paint(p, edit.adjusted(7, 7, -7, -7), AppTheme::onControl());
    }
    // The view goes on to paint other cells with the same painter, so the scaling, opacity and
    // font must not leak out.
    p.restore();
}

} // namespace velmora::pos
