/*
 * Builds the fixed parts around the board's cards: the top bar, the error strip and the empty
 * tab's message. State flows in through present, showTime and setScale, and the bar sends presses
 * out as signals without changing its own state. The selected tab, the chosen kitchen and the
 * sound icon therefore change when the owner calls present again. The bar also picks its one-row
 * or two-row layout from its width, on each resize and after each present.
 */
#include "ui/board/BoardParts.h"

#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"
#include "ui/board/GroundLabel.h"
#include "ui/board/TopBarParts.h"
#include "uikit/Buttons.h"
#include "uikit/FlowLayout.h"

#include "theme/AppIcons.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

namespace {
using namespace BoardStyle;
constexpr int kBarButton = 48;

// The tabs' box: as high as its flow of tabs needs at its width.
class TabsRow : public QWidget
{
public:
    explicit TabsRow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabs"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A wrapping flow's height depends on the width it gets, so it is asked again after each
        // resize. Without the minimum height, a second line of tabs would have no room reserved.
        const int needed = layout() ? layout()->heightForWidth(width()) : 0;
        // Setting the minimum height can cause another resize; skipping an unchanged value lets
        // that settle.
        if (needed > 0 && needed != minimumHeight())
            setMinimumHeight(needed);
    }
};
} // namespace

TopBar::TopBar(QWidget *parent)
    : QWidget(parent)
    , m_kitchens(new KitchenFilter(this))
    , m_stopList(new StopListButton(this))
    , m_clock(new ClockView(this))
    , m_pill(new ConnectionPill(this))
    , m_sound(new IconButton(QStringLiteral("soundSwitch"),
                             AppIcons::named(QStringLiteral("volume_up")), BoardColors::success(),
                             this))
    , m_menu(new QToolButton(this))
{
    setObjectName(QStringLiteral("topBar"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(12, 8, 12, 8);
    m_layout->setSpacing(10);

    m_tabsBox = new TabsRow(this);
    auto *tabs = new FlowLayout(m_tabsBox, 8);
    tabs->setContentsMargins(0, 0, 0, 0);
    // The tabs are appended in the order of kAllFilters, and tab() finds them by the filter's enum
    // value. The two orders must match, or tab() returns another filter's tab.
    for (const KdsFilter filter : kAllFilters) {
        auto *tab = new TabButton(filter, m_tabsBox);
        tabs->addWidget(tab);
        m_tabs.append(tab);
        connect(tab, &QAbstractButton::clicked, this, [this, filter] { emit tabChosen(filter); });
    }
    m_layout->addWidget(m_tabsBox, 1);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("barControls"));
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The controls were created as children of the bar and move into one box here, so that arrange
    // can measure them as a group and place them as one item.
    m_kitchens->setParent(m_controls);
    m_stopList->setParent(m_controls);
    m_clock->setParent(m_controls);
    m_pill->setParent(m_controls);
    m_sound->setParent(m_controls);
    m_menu->setParent(m_controls);
    row->addStretch(1);
    row->addWidget(m_kitchens, 0, Qt::AlignVCenter);
    row->addWidget(m_stopList, 0, Qt::AlignVCenter);
    row->addWidget(m_clock, 0, Qt::AlignVCenter);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    m_sound->setFixedSize(kBarButton, kBarButton);
    m_sound->setGlyphSize(26);
    row->addWidget(m_sound, 0, Qt::AlignVCenter);

    m_menu->setObjectName(QStringLiteral("menuButton"));
    m_menu->setToolTip(t(tr::kdsMenu));
    m_menu->setIcon(AppIcons::named(QStringLiteral("more_vert")).icon(BoardColors::text()));
    m_menu->setIconSize(QSize(26, 26));
    m_menu->setAutoRaise(true);
    m_menu->setFixedSize(kBarButton, kBarButton);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_controls, 0);

    connect(m_kitchens, &KitchenFilter::chosen, this, &TopBar::kitchenChosen);
    connect(m_stopList, &QAbstractButton::clicked, this, &TopBar::stopListPressed);
    connect(m_sound, &QAbstractButton::clicked, this, &TopBar::soundPressed);
    connect(m_menu, &QAbstractButton::clicked, this, &TopBar::menuPressed);
    // The sound switch starts as on, matching m_audioOn's initial true. present updates the switch
    // just when the state differs, so a different start look would stay until the sound is
    // changed.
    m_sound->setToolTip(t(tr::kdsSoundOn));
}

void TopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TopBar::arrange()
{
    // Compares the width of everything in one row with the bar's width. Four tabs of 120 count as
    // 4 x 128 = 512; with a spacing of 10, controls of 600 and margins of 24 that makes 1146,
    // which fits a bar of 1366 but not one of 1024. The 8 per tab is the number given to the flow
    // in the constructor, so change both together.
    int tabsWidth = 0;
    for (const TabButton *tab : std::as_const(m_tabs))
        tabsWidth += tab->sizeHint().width() + 8;
    const QMargins margins = m_layout->contentsMargins();
    const int needed = tabsWidth + m_layout->spacing() + m_controls->sizeHint().width()
            + margins.left() + margins.right();
    const auto direction = needed <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

TabButton *TopBar::tab(KdsFilter filter) const
{
    // A value outside the list gives null instead of failing.
    return m_tabs.value(static_cast<int>(filter));
}

void TopBar::present(KdsFilter selected, const TabCounts &counts, const KdsBoardState &board)
{
    for (TabButton *tab : std::as_const(m_tabs))
        tab->present(counts.of(tab->filter()), tab->filter() == selected);
    // Hidden when there are no kitchens, which also frees its room in the row.
    m_kitchens->setVisible(!board.kitchens.isEmpty());
    m_kitchens->present(board.kitchens, board.kitchenFilterId);
    m_pill->present(board.realtimeConnected);
    if (board.audioOn != m_audioOn) {
        m_audioOn = board.audioOn;
        m_sound->setGlyph(AppIcons::named(m_audioOn ? QStringLiteral("volume_up")
                                                    : QStringLiteral("volume_off")));
        m_sound->setColour(m_audioOn ? BoardColors::success() : BoardColors::muted());
        m_sound->setToolTip(m_audioOn ? t(tr::kdsSoundOn) : t(tr::kdsSoundOff));
    }
    // New counts and a shown or hidden kitchen filter can change the widths without a resize, so
    // the fit is checked again here.
    arrange();
}

void TopBar::showTime(const QDateTime &time)
{
    m_clock->present(time);
}

void TopBar::setScale(double scale)
{
    // The sound switch and the menu are left out: they keep their fixed 48 pixel size at every
    // scale.
    for (TabButton *tab : std::as_const(m_tabs))
        tab->setScale(scale);
    m_kitchens->setFont(BoardStyle::font(px(kStrong, scale), true));
    m_stopList->setScale(scale);
    m_clock->setScale(scale);
    m_pill->setScale(scale);
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BoardColors::page());
    painter.setPen(BoardColors::line());
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

ErrorBanner::ErrorBanner(QWidget *parent)
    : QWidget(parent)
    , m_label(new GroundLabel(QStringLiteral("errorText"), this))
{
    setObjectName(QStringLiteral("errorBanner"));
    // The danger colour is blended into the page at 16 percent to give an opaque ground, and the
    // text colour is then worked out against that same ground, so its contrast holds for what is
    // shown.
    const QColor ground = BoardColors::over(BoardColors::danger(), 0.16, BoardColors::page());
    m_label->setGround(ground);
    m_label->setTextColour(BoardColors::readableOn(BoardColors::danger(), ground));
    m_label->setIcon(QStringLiteral("error_outline"));
    m_label->setElided(true);
    m_label->setRadius(0);
    m_label->setPadding(16, 10);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_label);
    setScale(1.0);
    // An explicit hide keeps the strip from appearing when its parent is first shown; present is
    // what reveals it.
    hide();
}

void ErrorBanner::present(const std::optional<QString> &error)
{
    // Visibility follows whether an error is set, not its text, so an empty error string still
    // shows the strip. Without an error the old text is cleared too.
    setVisible(error.has_value());
    m_label->setText(error.value_or(QString()));
}

void ErrorBanner::setScale(double scale)
{
    m_label->setTextFont(BoardStyle::font(px(kStrong, scale), true));
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Takes the ground from the label, so the strip and its text box cannot differ in colour.
    painter.fillRect(rect(), m_label->ground());
}

EmptyState::EmptyState(QWidget *parent)
    : QWidget(parent)
    , m_icon(new GroundLabel(QStringLiteral("emptyIcon"), this))
    , m_title(new GroundLabel(QStringLiteral("emptyTitle"), this))
    , m_hint(new GroundLabel(QStringLiteral("emptyHint"), this))
{
    setObjectName(QStringLiteral("emptyState"));
    m_icon->setIcon(QStringLiteral("restaurant_menu"));
    m_icon->setGround(BoardColors::cardPanel());
    m_icon->setTextColour(BoardColors::label());
    m_icon->setRadius(18);
    m_icon->setPadding(22, 22);
    m_title->setText(t(tr::kdsEmptyTitle));
    m_title->setTextColour(BoardColors::text());
    m_hint->setText(t(tr::kdsEmptyHint));
    m_hint->setTextColour(BoardColors::label());
    auto *column = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // centred vertically.
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setScale(1.0);
}

void EmptyState::setScale(double scale)
{
    m_icon->setTextFont(BoardStyle::font(px(40, scale), false));
    m_title->setTextFont(BoardStyle::font(px(kFigure, scale), true));
    // The 2 is added before the scale is applied, so the hint keeps its proportion to the smallest
    // text.
    m_hint->setTextFont(BoardStyle::font(px(kSmallest + 2, scale), false));
}

} // namespace velmora::kds
