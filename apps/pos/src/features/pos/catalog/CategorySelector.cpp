/*
 * Draws the category chips and keeps the strip in step with the watched category list.
 * CategorySelector::rebuild() reads the list's state and brings one of three stacked pages to the
 * front: the busy bar, an error view or the row of chips. It runs at the end of the constructor
 * and again when the list or the translations change. A click on a chip only emits
 * categorySelected; the highlight moves when setSelectedCategory() is called, which passes through
 * markSelection() to each chip's setSelected(). There a single animated number, m_progress, blends
 * the colours that paintEvent() uses.
 */
#include "CategorySelector.h"
#include "theme/TextScale.h"
#include "core/settings/DisplayInterface.h"

#include "core/catalog/CatalogFeeds.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/pos/PosStyle.h"
#include "platform/i18n/keys/table.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/FriendlyErrorView.h"
#include "uikit/LoadStates.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

CategoryChip::CategoryChip(const QString &label, bool allChip, QColor color,
                           std::optional<QString> imageUrl, const DisplayInterface &display,
                           NetworkImageLoader &pictures, QWidget *parent)
    : QAbstractButton(parent)
    , m_display(display)
    , m_pictures(pictures)
    , m_allChip(allChip)
    , m_color(std::move(color))
    , m_imageUrl(std::move(imageUrl))
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(PosStyle::kChipWidth, PosStyle::kChipHeight);
    // The loader is shared, so its signal also arrives for other chips' pictures and is filtered
    // by address. paintEvent() trims the address in the same way, so both sides mean the same
    // picture.
    if (const QString url = m_imageUrl.value_or(QString()).trimmed(); !url.isEmpty()) {
        connect(&m_pictures, &NetworkImageLoader::ready, this, [this, url](const QString &ready) {
            if (ready == url)
                update();
        });
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(PosStyle::kChipAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

QSize CategoryChip::sizeHint() const
{
    return {PosStyle::kChipWidth, PosStyle::kChipHeight};
}

// Animates from the present m_progress, not from the far end, so a change of mind halfway does not
// jump: deselecting at 0.4 runs from 0.4 down to 0.
void CategoryChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // A chip that is not on screen takes its final look at once. This covers the chips rebuild()
    // has just made, which are not yet visible when markSelection() reaches them.
    if (!isVisible()) {
        m_progress = selected ? 1.0 : 0.0;
        update();
        return;
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void CategoryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel because the border is centred on the path: at its widest, 2 pixels, half
    // of it falls outside the box and would otherwise be clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, PosStyle::kChipRadius, PosStyle::kChipRadius);

    // The presence of an address decides the style, not the arrival of the picture, so the label's
    // colour does not change when loading ends.
    const bool picture = m_imageUrl.has_value();
    // Selected is the theme's control fill: where a palette's primary colour
    // is its surface, that is the accent, so the selection stays visible.
    const QColor plainFill = AppTheme::lightBg();
    painter.fillPath(shape, AppTheme::mix(plainFill, AppTheme::controlFill(), m_progress));
    QColor content = AppTheme::mix(AppTheme::textPrimary2(), AppTheme::onControl(), m_progress);
    if (picture) {
        // The picture covers the chip once the shared loader has it; until
        // then, and when it fails, the chip keeps its background. Either way
        // it is darkened towards the bottom so the white label reads.
        if (const QString url = m_imageUrl->trimmed(); !url.isEmpty()) {
            const QPixmap image = m_pictures.pixmap(url, size());
            if (!image.isNull()) {
                // The clip cuts a picture larger than the chip to the rounded shape; a picture 20
                // pixels too wide starts at x = -10 and loses 10 on each side. The restore lifts
                // the clip again before the border is drawn.
                painter.save();
                painter.setClipPath(shape);
                painter.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2,
                                   image);
                painter.restore();
            }
        }
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, AppTheme::shade(0));
        shade.setColorAt(1, AppTheme::shade(int(255 * 0.55)));
        painter.fillPath(shape, shade);
        content = AppTheme::color(Semantic::onColour);
    }
    // The category's own colour shows only here, blended in as the chip becomes selected. The pen
    // width cannot blend with it and switches at the halfway point.
    const QColor border = AppTheme::mix(AppTheme::borderColor(), m_color, m_progress);
    painter.setPen(QPen(border, m_progress > 0.5 ? 2.0 : 1.0));
    painter.drawPath(shape);

    const AppIcon icon =
            AppIcons::named(m_allChip ? QStringLiteral("apps") : QStringLiteral("restaurant_menu"));
    const QColor iconColor =
            m_allChip && m_progress < 0.5 && !picture ? AppTheme::controlText() : content;
    const qreal iconSide = 22 * m_display.uiIconScale();
    icon.paint(painter, QRectF((width() - iconSide) / 2, 8, iconSide, iconSide), iconColor);

    QFont font = this->font();
    font.setPixelSize(TextScale::pixels(12));
    font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    // The label starts below the icon and so moves with the icon scale: at scale 1 the icon is 22
    // high and the text begins at 8 + 22 + 4 = 34, at scale 1.5 it begins at 45.
    const QRectF textBox(6, 8 + iconSide + 4, width() - 12, height() - (8 + iconSide + 4) - 4);
    const QFontMetricsF metrics(font);
    // At most two lines, the second cut with an ellipsis.
    QString first = text();
    QString second;
    if (metrics.horizontalAdvance(first) > textBox.width()) {
        const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        first.clear();
        // Fills the first line word by word and leaves i at the first word that did not fit. The
        // first word is taken even when it is too wide, so the loop cannot leave the line empty;
        // the elision below then shortens it. With "Cold soft drinks" and room for "Cold soft", i
        // stops at 2 and "drinks" becomes the second line.
        int i = 0;
        for (; i < words.size(); ++i) {
            const QString next = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
            if (!first.isEmpty() && metrics.horizontalAdvance(next) > textBox.width())
                break;
            first = next;
        }
        first = metrics.elidedText(first, Qt::ElideRight, textBox.width());
        second = metrics.elidedText(words.mid(i).join(QLatin1Char(' ')), Qt::ElideRight,
                                    textBox.width());
    }
    // On a picture the same text is drawn first one pixel lower in a shade, as a shadow behind the
    // label.
    if (picture) {
        painter.setPen(AppTheme::shade(110));
        painter.drawText(textBox.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop,
                         second.isEmpty() ? first : first + QLatin1Char('\n') + second);
    }
    painter.setPen(content);
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
                     second.isEmpty() ? first : first + QLatin1Char('\n') + second);
}

std::optional<QColor> CategorySelector::parseHex(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    // Read as 64 bits because eight digits plus the prefix make ten: "#80FF8800" becomes
    // FF80FF8800, which a 32-bit read would reject as overflow.
    const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The low 32 bits are the colour: with eight digits the "FF" in front
    // falls off and the text's own alpha stays.
    return QColor::fromRgba(QRgb(quint32(value)));
}

CategorySelector::CategorySelector(SellingScreenData &data, const DisplayInterface &display,
                                   NetworkImageLoader &pictures, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_display(display)
    , m_pictures(pictures)
{
    setObjectName(QStringLiteral("CategorySelector"));
    setFixedHeight(PosStyle::kChipStripHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *body = new QWidget(this);
    // Holds the loading page and the scrolling strip for good; rebuild() adds the error page only
    // while there is an error.
    m_stack = new QStackedLayout(body);
    column->addWidget(body, 1);
    column->addWidget(hairline(this));

    QProgressBar *loading = makeBusyBar(QSize(0, 4), body);
    m_loading = new QWidget(body);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(loading);
    loadingLayout->addStretch();
    m_stack->addWidget(m_loading);

    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the strip widen to fill the viewport when the chips need less room; the stretch at the
    // end of the row then keeps them to the left.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *strip = new QWidget(m_scroll);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(8);
    m_scroll->setWidget(strip);
    m_stack->addWidget(m_scroll);

    connect(&m_data.categories(), &Observable::changed, this, &CategorySelector::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &CategorySelector::rebuild);
    // Shows the state the list already has, since the signals above report only later changes. It
    // needs the pages and m_row to exist.
    rebuild();
}

// Emits nothing, so the owner can call it in answer to categorySelected without a loop. The choice
// is stored even while the list is loading, and rebuild() applies it once there are chips.
void CategorySelector::setSelectedCategory(const std::optional<QString> &categoryId)
{
    if (categoryId == m_selected)
        return;
    m_selected = categoryId;
    markSelection();
}

QList<CategoryChip *> CategorySelector::chips() const
{
    QList<CategoryChip *> shown;
    // The closing stretch is a layout item without a widget, so the cast yields null and it is
    // skipped.
    for (int i = 0; i < m_row->count(); ++i)
        if (auto *chip = qobject_cast<CategoryChip *>(m_row->itemAt(i)->widget()))
            shown << chip;
    return shown;
}

// Replaces all chips instead of updating them. While loading or after an error it returns early
// and leaves the old chips on their hidden page, so chips() can still return them.
void CategorySelector::rebuild()
{
    const auto &state = m_data.categories().state();
    if (m_failure) {
        // Taken out of the stack by hand because deleteLater() leaves the view alive until the
        // event loop runs. Clearing the pointer keeps the next rebuild from touching it again.
        m_stack->removeWidget(m_failure);
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    if (state.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (state.hasError()) {
        // The list is a watched query: it is read again after the next write
        // to the categories, so there is no retry to offer here.
        m_failure = new FriendlyErrorView(std::runtime_error(state.error.toStdString()), {},
                                          m_stack->parentWidget());
        m_stack->addWidget(m_failure);
        m_stack->setCurrentWidget(m_failure);
        return;
    }

    // takeAt() hands over the layout item but not its widget, which still belongs to the strip, so
    // both are deleted. For the stretch the widget is null and deleting it does nothing.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *all = new CategoryChip(translationsProvider().state().t(tr::tableFilterAll), true,
                                 AppTheme::primary(), std::nullopt, m_display, m_pictures,
                                 m_row->parentWidget());
    all->setObjectName(QStringLiteral("chip-all"));
    connect(all, &QAbstractButton::clicked, this, [this] { emit categorySelected(std::nullopt); });
    m_row->addWidget(all);
    for (const CategoryEntity &category : state.value) {
        const QColor color = parseHex(category.color()).value_or(AppTheme::primary());
        auto *chip = new CategoryChip(category.name(), false, color, category.imageUrl(), m_display,
                                      m_pictures, m_row->parentWidget());
        // The object name carries the id, and markSelection() finds the chosen chip by it; the two
        // must build it alike.
        chip->setObjectName(QStringLiteral("chip-") + category.id());
        const QString id = category.id();
        connect(chip, &QAbstractButton::clicked, this, [this, id] { emit categorySelected(id); });
        m_row->addWidget(chip);
    }
    m_row->addStretch(1);
    m_stack->setCurrentWidget(m_scroll);
    // New chips start unselected, so the stored choice has to be applied again after each rebuild.
    markSelection();
}

// With "7" chosen, only the chip named "chip-7" is selected. The "all" chip is never highlighted,
// and an id that is not on the strip leaves every chip plain.
void CategorySelector::markSelection()
{
    for (CategoryChip *chip : chips()) {
        const bool isAll = chip->objectName() == QStringLiteral("chip-all");
        chip->setSelected(!isAll && m_selected
                          && chip->objectName() == QStringLiteral("chip-") + *m_selected);
    }
}

} // namespace velmora::pos
