/*
 * Builds the selling screen's bar once and then keeps its widgets in step with the cart, the
 * tables, the staff member, the notifications and the language. Signals carry no data into the
 * refresh methods: each reads the current state afresh, so they can run in any order once the
 * widgets exist. Taps go the other way, to the cart, the navigation callbacks or the sign-in
 * service, and the new-order and sign-out buttons ask before they act. Showing the bar starts its
 * clock; hiding it stops the clock and closes the notification panel.
 */
#include "TopNavBar.h"
#include "core/settings/DisplayInterface.h"

#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/tables/RestaurantTables.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/sync/SyncTicker.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/pos/PosStyle.h"
#include "features/pos/topbar/ChipStrip.h"
#include "features/pos/topbar/NavButtons.h"
#include "features/pos/topbar/NotificationBell.h"
#include "features/pos/topbar/NotificationLayer.h"
#include "features/pos/topbar/OrderTypeSelector.h"
#include "features/pos/topbar/ProfileMenu.h"
#include "features/pos/topbar/SalesChannelChips.h"
#include "features/pos/topbar/TopBarConfirm.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/nav.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/WidgetStyle.h"
#include "ui/update/UpdateButton.h"
#include "ui/widgets/ConnectionStatusIcon.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <chrono>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

TopNavBar::TopNavBar(AuthService &auth, SellingScreenData &data, const DisplayInterface &display,
                     NotificationHolders holders, SalesChannelsNotifier &channels,
                     FeatureFlagsService &flags, TopBarServices services, TopNavBarDeps deps,
                     QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_data(data)
    , m_activeChannels(channels)
    , m_flags(flags)
    , m_display(display)
    , m_services(services)
    , m_deps(std::move(deps))
    , m_holders(holders)
    , m_notifications(holders.notifications)
    , m_lowStock(holders.lowStock)
{
    setObjectName(QStringLiteral("PosTopBar"));
    setFixedHeight(PosStyle::kTopBarHeight);
    // Filled in before the first refreshClock, which calls it without a check; calling an empty
    // std::function would throw.
    if (!m_deps.now)
        m_deps.now = [] { return QTime::currentTime(); };
    // The ticker is only created here. It runs from showEvent to hideEvent, so a hidden bar does
    // no clock work.
    m_clockTicker = m_deps.makeClockTicker
            ? m_deps.makeClockTicker()
            : std::make_unique<IntervalTicker>(
                    std::chrono::milliseconds(TopBarStyle::kClockIntervalMs));
    connect(m_clockTicker.get(), &SyncTicker::tick, this, &TopNavBar::refreshClock);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(10);
    buildLeft(row);
    buildRight(row);

    connect(&m_auth, &AuthService::changed, this, &TopNavBar::refreshStaff);
    connect(&m_data.cart(), &CartNotifier::changed, this, &TopNavBar::refreshCart);
    connect(&m_data.tables(), &Observable::changed, this, &TopNavBar::refreshTable);
    connect(&m_notifications, &Observable::changed, this, &TopNavBar::refreshBell);
    connect(&m_lowStock, &Observable::changed, this, &TopNavBar::refreshBell);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &TopNavBar::retranslate);
    // This first call also fills the staff, cart and table parts, so only the clock and the bell
    // need calls of their own. It must come after buildLeft and buildRight, which create the
    // widgets it writes to.
    retranslate();
    refreshClock();
    refreshBell();
}

// m_layer is a QPointer, so a layer the window has already destroyed reads as null here and is not
// deleted twice.
TopNavBar::~TopNavBar()
{
    // The panel lives on the window, not on the bar: it goes with the bar.
    delete m_layer;
}

QString TopNavBar::formatTime(const QTime &time)
{
    // Both parts are padded to two digits: five past nine in the morning gives "09:05".
    return QStringLiteral("%1:%2")
            .arg(time.hour(), 2, 10, QLatin1Char('0'))
            .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

void TopNavBar::buildLeft(QHBoxLayout *row)
{
    const auto whiteLabel = [this](const char *name, int size, QFont::Weight weight) {
        auto *label = new DataLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        setTextColor(label, TopBarStyle::onBar());
        setTextStyle(label, size, weight);
        return label;
    };
    m_table = whiteLabel("topBarTable", 16, QFont::Bold);
    m_clock = whiteLabel("topBarClock", 15, QFont::DemiBold);
    row->addWidget(m_table);
    row->addWidget(m_clock);

    // The line count only says how many lines there are; the arrow beside it
    // has no menu behind it.
    m_lineCount = new QWidget(this);
    m_lineCount->setObjectName(QStringLiteral("topBarLineCount"));
    auto *count = new QHBoxLayout(m_lineCount);
    count->setContentsMargins(0, 0, 0, 0);
    count->setSpacing(0);
    m_lineCountText = whiteLabel("topBarLineCountText", 15, QFont::Bold);
    // whiteLabel makes its label a child of the bar; this one moves into the line count so that it
    // is hidden and shown with it.
    m_lineCountText->setParent(m_lineCount);
    auto *arrow = new QLabel(m_lineCount);
    // The cast drops the fraction: at a scale of 1.25, 22 becomes 27.5 and then 27. The device
    // pixel ratio is passed on so the arrow stays sharp on dense screens.
    const int arrowSide = int(TopBarStyle::kIconSize * m_display.uiIconScale());
    arrow->setPixmap(AppIcons::named(QStringLiteral("arrow_drop_down"))
                             .pixmap(arrowSide, TopBarStyle::onBar(), devicePixelRatioF()));
    count->addWidget(m_lineCountText);
    count->addWidget(arrow);
    row->addWidget(m_lineCount);

    // The chips keep their whole labels: those a narrow bar has no room for
    // wait behind the strip's "+N" chip.
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(10);
    m_orderTypes = new OrderTypeSelector(m_data, m_flags, m_services.tables, chips);
    m_channels = new SalesChannelChips(m_data.cart(), m_activeChannels, chips);
    chipRow->addWidget(m_orderTypes);
    chipRow->addWidget(m_channels);
    m_chips = new ChipStrip(chips, this);
    row->addSpacing(4);
    // The strip is the one item in the row with a stretch factor, so it takes the spare width and
    // keeps the buttons added after it at the right end.
    row->addWidget(m_chips, 1);
}

void TopNavBar::buildRight(QHBoxLayout *row)
{
    const double scale = m_display.uiIconScale();
    m_newOrder = new NavButton(NavButton::Fill{AppTheme::accentFill(), AppTheme::onAccent()}, this);
    m_newOrder->setObjectName(QStringLiteral("topBarNewOrder"));
    connect(m_newOrder, &QAbstractButton::clicked, this, &TopNavBar::confirmNewOrder);
    m_openTables = new NavButton(std::nullopt, this);
    m_openTables->setObjectName(QStringLiteral("topBarOpenTables"));
    // Navigation callbacks may be empty; the tap then does nothing.
    connect(m_openTables, &QAbstractButton::clicked, this, [this] {
        if (m_deps.push)
            m_deps.push(QStringLiteral("/orders/open"));
    });
    m_update = new UpdateButton(m_services.updates, m_services.installer, this);
    m_connection = new ConnectionStatusIcon(m_services.connection, &m_services.sync, &m_auth, this);
    m_history = new NavIconButton(AppIcons::history(), scale, this);
    m_history->setObjectName(QStringLiteral("topBarHistory"));
    connect(m_history, &QAbstractButton::clicked, this, [this] {
        if (m_deps.push)
            m_deps.push(QStringLiteral("/orders/history"));
    });
    m_profile = new ProfileChip(scale, this);
    m_profile->setObjectName(QStringLiteral("topBarProfile"));
    connect(m_profile, &QAbstractButton::clicked, this, &TopNavBar::openProfileMenu);
    m_signOut = new NavIconButton(AppIcons::named(QStringLiteral("logout")), scale, this);
    m_signOut->setObjectName(QStringLiteral("topBarSignOut"));
    connect(m_signOut, &QAbstractButton::clicked, this, &TopNavBar::confirmLogout);
    m_bell = new NotificationBell(scale, this);
    m_bell->setObjectName(QStringLiteral("topBarBell"));
    connect(m_bell, &QAbstractButton::clicked, this, &TopNavBar::togglePanel);

    // The order of this list is the order on the bar, from left to right.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_newOrder, m_openTables, m_update, m_connection,
                                          m_history, m_profile, m_signOut, m_bell})
        row->addWidget(w);
}

// Null before the first opening and again as soon as dismissPanel has run, even though the old
// layer may live a little longer.
NotificationPanel *TopNavBar::panel() const
{
    return m_layer ? m_layer->panel() : nullptr;
}

void TopNavBar::togglePanel()
{
    if (m_layer)
        dismissPanel();
    else
        showPanel();
}

// Creates a new layer at each opening, gives it its actions and sources, and marks the
// notifications it shows as read. A second call while the panel is open does nothing.
void TopNavBar::showPanel()
{
    if (m_layer)
        return;
    NotificationPanelActions actions;
    // Clears both sources that refreshBell adds up.
    actions.clearAll = [this] {
        m_notifications.clearAll();
        m_lowStock.clear();
    };
    actions.close = [this] { dismissPanel(); };
    actions.push = [this](const QString &location) {
        // The panel goes first, as it lies on the window and would otherwise cover the new page.
        // dismissPanel only schedules the deletion, so this function, which the layer was given,
        // can still go on to push.
        dismissPanel();
        if (m_deps.push)
            m_deps.push(location);
    };
    m_layer = new NotificationLayer(
            window(), this, std::move(actions), m_holders,
            NotificationPanelSources{
                    .api = m_services.api, .clock = {}, .mayAnswer = [&auth = m_auth] {
                        // Read at each call, so the answer follows the staff member signed in at
                        // that moment and not the one at opening.
                        return auth.state().isCatalogEditor();
                    }});
    connect(m_layer, &NotificationLayer::tappedOutside, this, &TopNavBar::dismissPanel);
    // What the panel shows now has been seen: the bell counts only what
    // arrives after this.
    const QList<QrOrderNotification> shown = m_notifications.state().items;
    // The loop runs over its own copy of the list, because markRead works on the notifier the list
    // came from.
    for (const QrOrderNotification &entry : shown)
        if (!entry.isRead)
            m_notifications.markRead(entry.id, entry.kind);
}

void TopNavBar::dismissPanel()
{
    if (!m_layer)
        return;
    // Closing can be asked from inside the panel (its close button): the
    // layer goes once that call has returned.
    NotificationLayer *layer = m_layer;
    // Cleared before the layer is hidden, so a repeated call stops at the check above, and a new
    // panel can be opened while the old one still waits for its deletion.
    m_layer = nullptr;
    layer->hide();
    layer->deleteLater();
}

void TopNavBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The text may be old after a time in hiding; without this it would stay wrong until the next
    // tick, up to 30 seconds with the default ticker.
    refreshClock();
    m_clockTicker->start();
}

void TopNavBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clockTicker->stop();
    // The panel belongs to the window, so hiding the bar alone would leave it lying over whatever
    // comes next.
    dismissPanel();
}

void TopNavBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), TopBarStyle::barColor());
}

// Runs on each change of the sign-in state and from retranslate, since the sign-out tooltip joins
// a translated text with the user's name.
void TopNavBar::refreshStaff()
{
    const AuthState &staff = m_auth.state();
    const Translations &texts = translationsProvider().state();
    m_history->setVisible(!staff.isWaiter());
    m_profile->setText(profileTenantLabel(staff));
    // The room the chip needs can change with the name, so the layout is told to ask for its size
    // again.
    m_profile->updateGeometry();
    m_signOut->setToolTip(texts.t(tr::authLogout) + QStringLiteral(" (")
                          + staff.userName.value_or(QString()) + QStringLiteral(")"));
    update();
}

void TopNavBar::refreshCart()
{
    const CartState &cart = m_data.cart().state();
    m_lineCount->setVisible(!cart.items.isEmpty());
    // Counts the entries in the cart, not their quantities: three entries read "#3".
    m_lineCountText->setText(QStringLiteral("#") + QString::number(cart.items.size()));
    // The table is part of the cart's state, so a cart change can also mean another table or none.
    refreshTable();
}

// Hides the label when the cart has no table, shows the table's number when the list holds it, and
// otherwise shows the text for an unknown table. As it also runs when the table list changes, that
// text gives way to the number once the list arrives.
void TopNavBar::refreshTable()
{
    const CartState &cart = m_data.cart().state();
    m_table->setVisible(cart.tableId.has_value());
    if (!cart.tableId)
        return;
    const Translations &texts = translationsProvider().state();
    const auto &tables = m_data.tables().state();
    if (tables.hasData()) {
        for (const RestaurantTableEntity &table : tables.value) {
            if (table.id() == *cart.tableId) {
                m_table->setText(texts.t(tr::posTableLabel) + QLatin1Char(' ') + table.number());
                return;
            }
        }
    }
    // Not among the active tables, or the list is not there (yet).
    m_table->setText(texts.t(tr::posTableUnknown));
}

void TopNavBar::refreshClock()
{
    m_clock->setText(formatTime(m_deps.now()));
}

void TopNavBar::refreshBell()
{
    // One figure for both sources: two unread notifications and one unread low-stock alert show as
    // 3.
    m_bell->setCount(m_notifications.state().unreadCount() + m_lowStock.state().unreadCount());
}

// Sets the fixed texts itself and leaves those mixed with data to the refresh methods; refreshCart
// goes on to refreshTable. A new translated text on the bar has to be set on this path, or it
// keeps the old language.
void TopNavBar::retranslate()
{
    const Translations &texts = translationsProvider().state();
    m_newOrder->setText(QStringLiteral("+ ") + texts.t(tr::navNewOrder));
    m_openTables->setText(texts.t(tr::navOpenTables));
    m_history->setToolTip(texts.t(tr::navOrderHistory));
    m_profile->setToolTip(texts.t(tr::navProfile));
    m_bell->setToolTip(texts.t(tr::navNotifications));
    // These buttons carry text whose length differs between languages, so the layout must measure
    // them again.
    for (QWidget *w : std::initializer_list<QWidget *>{m_newOrder, m_openTables})
        w->updateGeometry();
    refreshStaff();
    refreshCart();
}

void TopNavBar::confirmNewOrder()
{
    // An empty cart has nothing to lose, so no question is asked.
    if (m_data.cart().state().isEmpty())
        return;
    askToClearCart(this, [this](bool clear) {
        if (clear)
            m_data.cart().clear();
    });
}

// Asks even when the cart is empty, unlike the profile menu's logout; the cart only decides
// whether the warning about lost lines is added.
void TopNavBar::confirmLogout()
{
    const bool dropsCartLines = !m_data.cart().state().isEmpty();
    askToSignOut(this, m_auth.state().userName, dropsCartLines, [this](bool leave) {
        if (leave)
            signOut();
    });
}

void TopNavBar::openProfileMenu()
{
    // m_menu is a QPointer and turns null once the menu is destroyed, so this keeps a second tap
    // from building another menu beside the first.
    if (m_menu)
        return;
    // The staff state is read at each opening, so the entries match the role held at that moment.
    m_menu = buildProfileMenu(m_auth.state(),
                              ProfileMenuActions{.push = m_deps.push,
                                                 .logout =
                                                         [this] {
                                                             // At once, unless it would drop lines
                                                             // never sent.
                                                             if (m_data.cart().state().isEmpty())
                                                                 signOut();
                                                             else
                                                                 confirmLogout();
                                                         }},
                              this);
    // popup returns at once instead of waiting for a choice. The menu's top left corner is placed
    // 4 pixels below the chip's lower left corner.
    m_menu->popup(m_profile->mapToGlobal(QPoint(0, m_profile->height() + 4)));
}

// Reached from the profile menu and from the confirmed question. The flag lets only the first call
// start a logout, and both buttons are disabled so that neither way in is offered while it runs.
void TopNavBar::signOut()
{
    if (m_signingOut)
        return;
    m_signingOut = true;
    m_signOut->setEnabled(false);
    m_profile->setEnabled(false);
    // The sign-in service, not the bar, takes the end: a theme change rebuilds
    // every page meanwhile, and the PIN pad must follow the sign-out in any
    // case (it opens only for a signed-out terminal, hence after it).
    QCoro::connect(m_auth.logout(false), &m_auth, [go = m_deps.go] {
        // This is a copy of the bar's callback, so it can still be called when the bar has been
        // deleted in the meantime.
        if (go)
            go(QStringLiteral("/login"));
    });
}

} // namespace velmora::pos
