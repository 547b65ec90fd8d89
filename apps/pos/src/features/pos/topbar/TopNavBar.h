#pragma once

#include "features/pos/topbar/NotificationLayer.h"
#include "features/pos/topbar/TopBarServices.h"

#include <QMenu>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;

namespace velmora::pos {

class AuthService;
class ChipStrip;
class DisplayInterface;
class FeatureFlagsService;
class LowStockNotifier;
class NavButton;
class NavIconButton;
class NotificationBell;
class NotificationNotifier;
class OrderTypeSelector;
class ProfileChip;
class SalesChannelChips;
class SalesChannelsNotifier;
class SyncTicker;
class UpdateButton;
class SellingScreenData;
class ConnectionStatusIcon;

// What the top bar does outside itself, and what it reads that tests replace.
struct TopNavBarDeps
{
    using Navigate = std::function<void(const QString &location)>;
    // Replaces the whole page stack (signing out ends on "/login").
    Navigate go;
    // Opens a page on top of the selling screen.
    Navigate push;
    // The local time of day; none: the system clock.
    std::function<QTime()> now;
    // What redraws the clock; none: a tick every 30 s.
    std::function<std::unique_ptr<SyncTicker>()> makeClockTicker;
};

// The strip across the top of the selling screen. Left: the cart's table, the
// clock, the number of cart lines, the order-type and sales-channel chips.
// Right: new order, open tables, the update button, the connection icon, the
// order history (not for waiters), the profile menu, sign-out and the bell,
// which opens the notification panel over the window. It changes the cart
// only through the cart of its selling-screen data and talks to no server itself.
class TopNavBar : public QWidget
{
    Q_OBJECT
public:
    // The cart's table is one of `data`'s; the icons follow `display`'s icon
    // scale; the bell counts, and its panel shows, what `holders` hold; the
    // channel chips show the channels `channels` holds; the order types offered
    // follow the switches of `flags`; the update button, the connection icon and
    // the panel's answers work with `services`.
    TopNavBar(AuthService &auth, SellingScreenData &data, const DisplayInterface &display,
              NotificationHolders holders, SalesChannelsNotifier &channels,
              FeatureFlagsService &flags, TopBarServices services, TopNavBarDeps deps,
              QWidget *parent = nullptr);
    ~TopNavBar() override;

    // "HH:mm" on the 24-hour clock.
    static QString formatTime(const QTime &time);

    QLabel *tableLabel() const { return m_table; }
    QLabel *clockLabel() const { return m_clock; }
    QWidget *lineCount() const { return m_lineCount; }
    OrderTypeSelector *orderTypes() const { return m_orderTypes; }
    SalesChannelChips *salesChannels() const { return m_channels; }
    // The order-type and channel chips in one row.
    ChipStrip *chips() const { return m_chips; }
    NotificationBell *bell() const { return m_bell; }
    // The profile menu while it is open.
    QMenu *profileMenu() const { return m_menu; }
    // The notification panel while it is open.
    NotificationPanel *panel() const;

    // Opens the panel, or closes it when it is open.
    void togglePanel();
    void showPanel();
    void dismissPanel();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLeft(QHBoxLayout *row);
    void buildRight(QHBoxLayout *row);
    void refreshStaff();
    void refreshCart();
    void refreshTable();
    void refreshClock();
    void refreshBell();
    void retranslate();
    void confirmNewOrder();
    void confirmLogout();
    void openProfileMenu();
    void signOut();

    AuthService &m_auth;
    SellingScreenData &m_data;
    SalesChannelsNotifier &m_activeChannels;
    FeatureFlagsService &m_flags;
    const DisplayInterface &m_display;
    TopBarServices m_services;
    TopNavBarDeps m_deps;
    NotificationHolders m_holders;
    NotificationNotifier &m_notifications;
    LowStockNotifier &m_lowStock;
    std::unique_ptr<SyncTicker> m_clockTicker;
    bool m_signingOut = false;

    QLabel *m_table = nullptr;
    QLabel *m_clock = nullptr;
    QWidget *m_lineCount = nullptr;
    QLabel *m_lineCountText = nullptr;
    OrderTypeSelector *m_orderTypes = nullptr;
    SalesChannelChips *m_channels = nullptr;
    ChipStrip *m_chips = nullptr;
    NavButton *m_newOrder = nullptr;
    NavButton *m_openTables = nullptr;
    UpdateButton *m_update = nullptr;
    ConnectionStatusIcon *m_connection = nullptr;
    NavIconButton *m_history = nullptr;
    ProfileChip *m_profile = nullptr;
    NavIconButton *m_signOut = nullptr;
    NotificationBell *m_bell = nullptr;
    QPointer<QMenu> m_menu;
    QPointer<NotificationLayer> m_layer;
};

} // namespace velmora::pos
