#pragma once

#include "core/models/KdsOrder.h"
#include "ui/board/BoardRules.h"
#include "ui/board/TopBarParts.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "uikit/AppDialog.h"
class QStackedWidget;

namespace velmora::kds {

class AuthService;
class Spinner;
class BoardTicker;
class EmptyState;
class ErrorBanner;
class KdsController;
class KdsUpdateScheduler;
class OrdersGrid;
class TopBar;

// The kitchen board: the orders the board controller holds as a grid of
// cards, split by four tabs and narrowed by the controller's kitchen filter,
// under a top bar with the counts, the filter, the stop list, a clock, the
// connection, the sound switch and a menu (settings, stop list, sign-out).
//
// It starts the controller after its first frame and redraws on every change
// of the board, every beat of its one ticker and every tab change; the cards
// are kept per order and updated in place. Presses go to the controller, whose
// one-change-per-order rule makes a press while that order's change is under
// way do nothing. The screen never waits on the work it starts.
class KdsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Deps
    {
        KdsController &controller;
        AuthService &auth;
        Clock clock = systemClock();
        // None: the board drives no self-update.
        KdsUpdateScheduler *updates = nullptr;
        // Pushed over the board, so going back finds the same tab and filter.
        std::function<void()> openSettings = [] {};
        std::function<void()> openStopList = [] {};
    };

    explicit KdsScreen(Deps deps, QWidget *parent = nullptr);
    ~KdsScreen() override;

    KdsFilter selectedTab() const { return m_tab; }
    void selectTab(KdsFilter filter);

    TopBar *topBar() const { return m_topBar; }
    ErrorBanner *errorBanner() const { return m_error; }
    OrdersGrid *grid() const { return m_grid; }
    EmptyState *emptyState() const { return m_empty; }
    Spinner *spinner() const { return m_spinner; }
    BoardTicker &ticker() const { return *m_ticker; }
    // The menu while it is open, the removal dialog while it is open.
    BoardMenu *menu() const { return m_menu; }
    velmora::uikit::AppDialog *removalDialog() const { return m_removal; }

    // What the body shows now.
    QWidget *body() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void onTick(const QDateTime &now);
    void onAction(const KdsOrder &order);
    void onCancel(const KdsOrder &order);
    void openMenu();
    void onMenu(const QString &value);

    Deps m_deps;
    KdsFilter m_tab = KdsFilter::all;
    QDateTime m_now;
    double m_scale = 1.0;
    bool m_started = false;
    BoardTicker *m_ticker;
    TopBar *m_topBar;
    ErrorBanner *m_error;
    QStackedWidget *m_body;
    Spinner *m_spinner;
    EmptyState *m_empty;
    OrdersGrid *m_grid;
    QPointer<BoardMenu> m_menu;
    QPointer<velmora::uikit::AppDialog> m_removal;
};

} // namespace velmora::kds
