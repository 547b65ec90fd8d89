/*
 * Shows the kitchen's order board and passes the presses on it to the services behind it. The
 * orders live in the controller; the screen holds the chosen tab, the time of the last tick and
 * the scale. Controller changes, ticks and tab changes all end in rebuild, which reads the
 * controller's state afresh and hands it to the top bar, the error banner and the body. Presses go
 * the other way, to the controller, the sign-in service or the callbacks in m_deps, and the board
 * is redrawn when the controller signals a change.
 */
#include "ui/board/KdsScreen.h"

#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "core/update/KdsUpdateScheduler.h"
#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"
#include "ui/board/BoardParts.h"
#include "ui/board/BoardTicker.h"
#include "ui/board/CardRules.h"
#include "ui/board/OrdersGrid.h"
#include "ui/board/TopBarParts.h"
#include "ui/widgets/Spinner.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QCoroTask>

#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::kds {

// m_now and m_ticker read m_deps, and the pages take m_body as parent, so the class has to declare
// m_deps and m_body before them: members are initialised in declaration order, whatever this list
// says.
KdsScreen::KdsScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_now(m_deps.clock())
    , m_ticker(new BoardTicker(m_deps.clock, this))
    , m_topBar(new TopBar(this))
    , m_error(new ErrorBanner(this))
    , m_body(new QStackedWidget(this))
    , m_spinner(new Spinner(
              Spinner::Arc{.diameter = 48, .pen = 4, .turnMs = 1000},
              [] { return BoardColors::accent(); }, m_body))
    , m_empty(new EmptyState(m_body))
    , m_grid(new OrdersGrid(m_body))
{
    setObjectName(QStringLiteral("kdsScreen"));
    m_spinner->setObjectName(QStringLiteral("loadingSpinner"));
    // The screen paints its whole page itself: what lies beneath it (the
    // window's own background) need not be painted first, which a late card's
    // pulse would otherwise cost at every step.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_body->addWidget(m_spinner);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    column->addWidget(m_error);
    column->addWidget(m_body, 1);

    connect(m_topBar, &TopBar::tabChosen, this, &KdsScreen::selectTab);
    connect(m_topBar, &TopBar::kitchenChosen, this,
            [this](std::optional<QString> id) { m_deps.controller.setKitchenFilter(id); });
    connect(m_topBar, &TopBar::stopListPressed, this, [this] { m_deps.openStopList(); });
    connect(m_topBar, &TopBar::soundPressed, this, [this] { m_deps.controller.toggleAudio(); });
    connect(m_topBar, &TopBar::menuPressed, this, &KdsScreen::openMenu);
    connect(m_grid, &OrdersGrid::advanceRequested, this, &KdsScreen::onAction);
    connect(m_grid, &OrdersGrid::removeRequested, this, &KdsScreen::onCancel);
    connect(&m_deps.controller, &KdsController::changed, this, &KdsScreen::rebuild);
    connect(m_ticker, &BoardTicker::ticked, this, &KdsScreen::onTick);

    m_ticker->start();
    if (m_deps.updates)
        m_deps.updates->boardOpened();
    rebuild();
}

KdsScreen::~KdsScreen()
{
    if (m_deps.updates)
        m_deps.updates->boardClosed();
    // Deleted here, while this object's members still exist; the base destructor deletes the
    // remaining children only after they are gone.
    if (m_menu)
        delete m_menu.data();
}

void KdsScreen::selectTab(KdsFilter filter)
{
    if (filter == m_tab)
        return;
    m_tab = filter;
    rebuild();
}

QWidget *KdsScreen::body() const
{
    return m_body->currentWidget();
}

void KdsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the board draws before its load begins. A board
    // the sign-in already started is left to that load; a second start would
    // load it again.
    QTimer::singleShot(0, this, [this] {
        // Asked when the timer fires, not when the screen is shown, so a start made in between
        // counts too.
        if (!m_deps.controller.isStarted())
            QCoro::connect(m_deps.controller.start(), this, [] {});
    });
}

void KdsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double scale = BoardStyle::scaleForWidth(width());
    // Only a new scale is passed on, which spares the children the work at every other resize.
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_topBar->setScale(scale);
    m_error->setScale(scale);
    m_empty->setScale(scale);
    m_grid->setScale(scale);
}

void KdsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent set, Qt clears nothing beforehand, so the whole rectangle has to be
    // filled or old pixels could stay.
    painter.fillRect(rect(), BoardColors::page());
}

void KdsScreen::onTick(const QDateTime &now)
{
    m_now = now;
    m_topBar->showTime(now);
    m_grid->setNow(now);
    rebuild();
}

void KdsScreen::rebuild()
{
    const KdsBoardState &board = m_deps.controller.state();
    const QList<KdsOrder> kitchenList = board.filtered();
    // The orders are narrowed twice, by the controller's kitchen filter and then by this screen's
    // tab. m_now is the time of the last tick, so a board change between two ticks is judged by
    // that time.
    const QList<KdsOrder> tabList = applyFilter(m_tab, kitchenList, m_now);
    // Counted from the list before the tab's filter, since tabList would leave the other tabs
    // without their own orders to count.
    m_topBar->present(m_tab, TabCounts::of(kitchenList, m_now), board);
    m_topBar->showTime(m_now);
    m_error->present(board.error);
    // The spinner needs an empty board, not just an empty tab. If five orders are known during a
    // reload and the tab holds none of them, the empty page shows; if it holds some, the cards
    // stay in view.
    if (board.loading && board.orders.isEmpty()) {
        m_body->setCurrentWidget(m_spinner);
    } else if (tabList.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_grid);
    }
    // The cards follow the board even while another body shows, so a tab
    // that fills again finds its cards as they were.
    m_grid->setOrders(tabList, m_now);
    // Every tab and kitchen: an update waits for a board with no order at all.
    if (m_deps.updates)
        m_deps.updates->boardRedrawn(board.orders.isEmpty());
}

void KdsScreen::onAction(const KdsOrder &order)
{
    // The controller lets one change per order run; a press meanwhile does nothing.
    QCoro::connect(m_deps.controller.advance(order), this, [] {});
}

void KdsScreen::onCancel(const KdsOrder &order)
{
    if (m_removal)
        return;
    const QString text = t(tr::kdsRemoveTextBefore) + shortId(order.id) + t(tr::kdsRemoveTextAfter);
    auto builder = [text](AppDialog &dialog) {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("removalDialog"));
        DialogScaffold scaffold(*content, dialog, {.titleSize = 22, .titleWeight = QFont::Bold});
        scaffold.setTitle(t(tr::kdsRemoveTitle));
        auto *message = new DataLabel(text, content);
        message->setObjectName(QStringLiteral("removalText"));
        message->setWordWrap(true);
        message->setFont(BoardStyle::font(BoardStyle::kSmallest + 2, false));
        message->setMinimumWidth(420);
        scaffold.body()->addWidget(message);
        scaffold.actions()->addStretch(1);
        scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("removalNo"),
                                  t(tr::kdsRemoveNo), QVariant(false));
        scaffold.addClosingAction(ButtonRole::destructive, QStringLiteral("removalYes"),
                                  t(tr::kdsRemoveYes), QVariant(true));
        return content;
    };
    // The order is copied into the callback, because the answer comes later and the reference may
    // no longer be valid by then. An empty answer, like a no, removes nothing.
    m_removal = openAppDialogOf<bool>(builder, this, [this, order](std::optional<bool> yes) {
        if (yes && *yes)
            QCoro::connect(m_deps.controller.cancelOrder(order), this, [] {});
    });
}

void KdsScreen::openMenu()
{
    if (m_menu)
        return;
    m_menu = new BoardMenu(m_scale, this);
    connect(m_menu, &BoardMenu::chosen, this, &KdsScreen::onMenu);
    QToolButton *anchor = m_topBar->menuButton();
    m_menu->adjustSize();
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    // Puts the menu's right edge at the button's, 4 below it: with the button's corner at (940,
    // 50) and a menu 200 wide, it goes to (740, 54). adjustSize has to come first, as the width is
    // read before the menu is shown.
    m_menu->move(corner - QPoint(m_menu->width(), -4));
    m_menu->show();
}

void KdsScreen::onMenu(const QString &value)
{
    // A value that matches none of the three is ignored, so a new menu entry needs its own branch
    // here.
    if (value == QLatin1String("settings"))
        m_deps.openSettings();
    else if (value == QLatin1String("stoplist"))
        m_deps.openStopList();
    else if (value == QLatin1String("logout"))
        QCoro::connect(m_deps.auth.logout(), this, [] {});
}

} // namespace velmora::kds
