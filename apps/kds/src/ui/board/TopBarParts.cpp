/*
 * Sizes and paints the controls of the board's top bar, and fills the kitchen drop-down and the
 * pop-up menu. State is pushed in through `present` and `setScale`; where it can change a
 * control's width the layout is asked again, otherwise a repaint is enough. The hand-painted
 * controls measure their own font in `sizeHint` and place icon, text and badge in `paintEvent`
 * from the same measures, so the pixel numbers in the two must change together. The drop-down and
 * the menu report a choice through their `chosen` signals and leave acting on it to the receiver.
 */
#include "ui/board/TopBarParts.h"

#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::kds {

namespace {

using namespace BoardStyle;

constexpr int kBarControl = 48; // the bar's controls: above the finger's size

// The size hints here are measured from the font, so the layout has to ask for them again after a
// font change.
void setScaledFont(QWidget *widget, int referencePx, double scale, bool bold)
{
    widget->setFont(BoardStyle::font(px(referencePx, scale), bold));
    widget->updateGeometry();
}

// A row of the menu: an icon and a text in one colour.
class MenuEntry : public QAbstractButton
{
public:
    MenuEntry(const QString &value, const QString &text, const QString &icon, const QColor &colour,
              double scale, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setObjectName(QStringLiteral("menu_") + value);
        setProperty("value", value);
        setText(text);
        setFont(BoardStyle::font(px(kStrong, scale), true));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The 44 px are 14 before the icon, 12 between icon and text and 18 after the text; the
        // icon is a square as high as a line of text.
        return {metrics.horizontalAdvance(text()) + metrics.height() + 44,
                std::max(kBarControl, metrics.height() + 20)};
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(BoardColors::inputFill());
            painter.drawRoundedRect(rect(), 8, 8);
        }
        const int side = fontMetrics().height();
        AppIcons::named(m_icon).paint(painter, QRectF(14, (height() - side) / 2.0, side, side),
                                      m_colour);
        painter.setPen(m_colour);
        painter.drawText(rect().adjusted(side + 26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    QString m_icon;
    QColor m_colour;
};

} // namespace

TabButton::TabButton(KdsFilter filter, QWidget *parent)
    : QAbstractButton(parent)
    , m_filter(filter)
{
    // Indexed by the filter's numeric value: the names must stand in the enum's order, and a
    // filter added there needs a name here or the read runs past the end.
    static const char *const names[] = {"tabAll", "tabPrepared", "tabDelayed", "tabReady"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(filter)]));
    setText(tabLabel(filter));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Sets the font before the first layout, since `sizeHint` measures with it.
    setScale(1.0);
}

void TabButton::present(int count, bool selected)
{
    if (count == m_count && selected == m_selected)
        return;
    // A new layout is needed when the badge comes or goes, or its number gains or loses a digit.
    // From 0 to 1 the digits stay the same but the badge appears; 9 to 10 adds a digit; 10 to 11
    // just repaints.
    const bool widthChanged = (count > 0) != (m_count > 0)
            || QString::number(count).size() != QString::number(m_count).size();
    m_count = count;
    m_selected = selected;
    if (widthChanged)
        updateGeometry();
    update();
}

void TabButton::setScale(double scale)
{
    setScaledFont(this, kStrong, scale, true);
}

QColor TabButton::ground() const
{
    return m_selected ? BoardColors::accent() : BoardColors::cardPanel();
}

QColor TabButton::ink() const
{
    return m_selected ? BoardColors::onGround(ground()) : BoardColors::text();
}

QColor TabButton::badgeGround() const
{
    // A filter with an accent of its own keeps that badge colour whether selected or not; the
    // others swap colours so that the badge stands out from the tab's ground.
    if (const QColor accent = tabAccent(m_filter); accent.isValid())
        return accent;
    return m_selected ? BoardColors::white() : BoardColors::accent();
}

QColor TabButton::badgeInk() const
{
    // Without an accent of its own, this tab's selected badge is white on the accent ground, so
    // the number takes the ground's colour.
    if (m_filter == KdsFilter::all && m_selected)
        return BoardColors::accent();
    return BoardColors::onGround(badgeGround());
}

QString TabButton::badgeText() const
{
    return QString::number(m_count);
}

QSize TabButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 32;
    // The badge is at least as wide as it is high, so a narrow number sits in a circle. With a
    // text height of 20, a 5 px number gives 20 and a 16 px number gives 30; the last 10 px are
    // the gap to the label.
    if (badgeShown())
        width += std::max(metrics.height(), metrics.horizontalAdvance(badgeText()) + 14) + 10;
    return {width, std::max(kBarControl, metrics.height() + 20)};
}

QSize TabButton::minimumSizeHint() const
{
    // The layout may not squeeze a tab below its full width, which would cut the label or the
    // badge.
    return sizeHint();
}

void TabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(m_selected ? QPen(BoardColors::accent().lighter(130), 1.5)
                              : QPen(BoardColors::line(), 1));
    painter.setBrush(ground());
    painter.drawRoundedRect(box, 10, 10);

    const QFontMetrics metrics(font());
    painter.setFont(font());
    painter.setPen(ink());
    // The extra pixel keeps rounding from clipping the label. It comes out of the right margin,
    // leaving 15 of the 16 px that `sizeHint` counts there.
    const QRectF textRect(16, 0, metrics.horizontalAdvance(text()) + 1, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!badgeShown())
        return;
    const int badgeHeight = metrics.height();
    // The same width as in `sizeHint`; if they differ, the badge no longer fits the room reserved
    // for it.
    const int badgeWidth = std::max(badgeHeight, metrics.horizontalAdvance(badgeText()) + 14);
    const QRectF badge(textRect.right() + 10, (height() - badgeHeight) / 2.0, badgeWidth,
                       badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeGround());
    painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.setPen(badgeInk());
    painter.drawText(badge, Qt::AlignCenter, badgeText());
}

KitchenFilter::KitchenFilter(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("kitchenFilter"));
    setMinimumHeight(kBarControl);
    setMinimumWidth(180);
    setFont(BoardStyle::font(px(kStrong, 1.0), true));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The bar's dark look, whatever the toolkit's style draws drop-downs with.
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 10px; padding: 0 14px; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %2;"
                                 " selection-background-color: %3; }")
                          .arg(BoardColors::inputFill().name(), BoardColors::text().name(),
                               BoardColors::line().name()));
    // `activated` comes from the user's choice, even of the entry already shown, and not from
    // `setCurrentIndex`. The flag also keeps quiet whatever arrives while `present` is changing
    // the list.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        const QVariant id = itemData(index);
        // The first entry carries a null value, which is reported as no kitchen chosen, meaning
        // all of them.
        emit chosen(id.isNull() ? std::nullopt : std::optional<QString>(id.toString()));
    });
}

void KitchenFilter::present(const QList<Kitchen> &kitchens, const std::optional<QString> &selected)
{
    m_updating = true;
    // An unchanged list is left alone rather than refilled. The count is checked too because a
    // first call with no kitchens equals the initial empty list, yet the entry for all kitchens
    // must still be added.
    if (kitchens != m_kitchens || count() == 0) {
        m_kitchens = kitchens;
        clear();
        addItem(t(tr::kdsAllKitchens), QVariant());
        for (const Kitchen &kitchen : kitchens)
            addItem(kitchen.name, kitchen.id);
    }
    // Entry 0 stands for all kitchens, so the second kitchen is at index 2. A selected id that is
    // not in the list falls back to 0, without a signal to the owner.
    int index = 0;
    if (selected) {
        const int found = findData(*selected);
        index = found >= 0 ? found : 0;
    }
    if (currentIndex() != index)
        setCurrentIndex(index);
    m_updating = false;
}

StopListButton::StopListButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("stopListButton"));
    setText(t(tr::kdsStopList));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setScale(1.0);
}

void StopListButton::setScale(double scale)
{
    setScaledFont(this, kStrong, scale, true);
}

QSize StopListButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 40 px are 14 before the icon, 8 between icon and text and 18 after the text.
    return {metrics.horizontalAdvance(text()) + metrics.height() + 40,
            std::max(kBarControl, metrics.height() + 20)};
}

void StopListButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BoardColors::line(), 1));
    painter.setBrush(isDown() ? BoardColors::inputFill() : BoardColors::cardPanel());
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    const int side = fontMetrics().height();
    const QColor ink = BoardColors::signalOnPanel(BoardColors::danger());
    AppIcons::named(QStringLiteral("block"))
            .paint(painter, QRectF(14, (height() - side) / 2.0, side, side), ink);
    painter.setPen(BoardColors::text());
    painter.drawText(rect().adjusted(side + 22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ClockView::ClockView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("clock"));
    setScale(1.0);
}

void ClockView::present(const QDateTime &time)
{
    const QString text = clockText(time);
    // The ticks that leave the shown text as it was cost no repaint. A changed text needs no new
    // layout, because the width is reserved without looking at it.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void ClockView::setScale(double scale)
{
    setScaledFont(this, kFigure, scale, true);
}

// Each digit gets a cell as wide as the widest one, so the figures do not shift sideways as the
// time changes in a proportional font.
int ClockView::cellWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    return widest;
}

QSize ClockView::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for four digits and a colon with 8 px on either side: with 14 px cells and a 6 px
    // colon, 56 + 6 + 16 = 78. A longer clock text would need more cells here.
    return {4 * cellWidth() + metrics.horizontalAdvance(u':') + 16, kBarControl};
}

void ClockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(BoardColors::text());
    const QFontMetrics metrics(font());
    const int cell = cellWidth();
    qreal x = 8;
    for (const QChar c : m_text) {
        const int w = c.isDigit() ? cell : metrics.horizontalAdvance(c);
        painter.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, QString(c));
        x += w;
    }
}

ConnectionPill::ConnectionPill(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionPill"));
    setFont(BoardStyle::font(px(kStrong, 1.0), true));
}

void ConnectionPill::present(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    // The two words differ in length, so the pill's width may change with the state.
    updateGeometry();
    update();
}

void ConnectionPill::setScale(double scale)
{
    setScaledFont(this, kStrong, scale, true);
}

QString ConnectionPill::text() const
{
    return m_connected ? t(tr::kdsOnline) : t(tr::kdsOffline);
}

QColor ConnectionPill::signal() const
{
    return m_connected ? BoardColors::success() : BoardColors::danger();
}

QColor ConnectionPill::ground() const
{
    return BoardColors::over(signal(), 0.16, BoardColors::page());
}

QColor ConnectionPill::ink() const
{
    // Derived from the tinted ground, not from the page, so the text follows when the tint is
    // changed.
    return BoardColors::readableOn(signal(), ground());
}

QSize ConnectionPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 44, std::max(40, metrics.height() + 14)};
}

void ConnectionPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill keeps its hinted height and is centred when the bar gives it more: at 60 px high
    // with a hint of 40, it starts 10 px down.
    const QRectF box = QRectF(rect()).adjusted(0, (height() - sizeHint().height()) / 2.0, 0,
                                               -(height() - sizeHint().height()) / 2.0);
    painter.setPen(QPen(BoardColors::over(signal(), 0.4, BoardColors::page()), 1));
    painter.setBrush(ground());
    // Moved in by half the pen's width, so the one-pixel outline lies within the widget instead of
    // being half cut off.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(signal());
    // The dot spans 13 to 23 px from the left and the text starts at 30, leaving 14 of the hint's
    // 44 px on the right.
    painter.drawEllipse(QPointF(box.left() + 18, box.center().y()), 5, 5);
    painter.setPen(ink());
    painter.drawText(box.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

BoardMenu::BoardMenu(double scale, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("boardMenu"));
    // As a popup it closes on a press outside and then deletes itself, so whoever holds a pointer
    // to it needs one that clears itself, such as `QPointer`.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette look = palette();
    look.setColor(QPalette::Window, BoardColors::cardPanel());
    setPalette(look);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    // Each `value` serves as the entry's object name suffix and as what `chosen` reports, so
    // renaming one also affects the receiver.
    const struct
    {
        const char *value;
        QString text;
        const char *icon;
        QColor colour;
    } rows[] = {
            {"settings", t(tr::kdsSettings), "settings", BoardColors::text()},
            {"stoplist", t(tr::kdsStopList), "block", BoardColors::text()},
            {"logout", t(tr::kdsSignOut), "logout",
             BoardColors::signalOnPanel(BoardColors::danger())},
    };
    for (const auto &row : rows) {
        const QString value = QString::fromLatin1(row.value);
        auto *entry = new MenuEntry(value, row.text, QString::fromLatin1(row.icon), row.colour,
                                    scale, this);
        column->addWidget(entry);
        m_entries.append(entry);
        // The popup is closed first, so it is out of the way when the receiver opens something.
        // Deletion on close is deferred to the event loop, so the menu still exists for the
        // `emit`; the value is captured by copy because the row table is local.
        connect(entry, &QAbstractButton::clicked, this, [this, value] {
            close();
            emit chosen(value);
        });
    }
}

} // namespace velmora::kds
