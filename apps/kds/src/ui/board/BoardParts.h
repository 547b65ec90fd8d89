#pragma once

#include "core/board/KdsBoardState.h"
#include "ui/board/BoardRules.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class IconButton;
}

class QBoxLayout;
class QToolButton;

namespace velmora::kds {

class ClockView;
class ConnectionPill;
class GroundLabel;
class KitchenFilter;
class StopListButton;
class TabButton;

// The board's top bar: the four tabs (wrapping onto a second line when the
// row is too narrow), the kitchen filter (only with kitchens), the stop-list
// button, the clock, the connection pill, the sound switch and the menu.
class TopBar : public QWidget
{
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    void present(KdsFilter selected, const TabCounts &counts, const KdsBoardState &board);
    void showTime(const QDateTime &time);
    void setScale(double scale);

    TabButton *tab(KdsFilter filter) const;
    KitchenFilter *kitchenFilter() const { return m_kitchens; }
    StopListButton *stopListButton() const { return m_stopList; }
    ClockView *clock() const { return m_clock; }
    ConnectionPill *connectionPill() const { return m_pill; }
    velmora::uikit::IconButton *soundSwitch() const { return m_sound; }
    QToolButton *menuButton() const { return m_menu; }

signals:
    void tabChosen(KdsFilter filter);
    void kitchenChosen(std::optional<QString> kitchenId);
    void stopListPressed();
    void soundPressed();
    void menuPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One row while the tabs and the controls fit side by side, else the
    // tabs on a line of their own (wrapping further when even that is too
    // narrow) and the controls under them.
    void arrange();

    QBoxLayout *m_layout;
    QWidget *m_tabsBox;
    QWidget *m_controls;
    QList<TabButton *> m_tabs;
    KitchenFilter *m_kitchens;
    StopListButton *m_stopList;
    ClockView *m_clock;
    ConnectionPill *m_pill;
    velmora::uikit::IconButton *m_sound;
    QToolButton *m_menu;
    bool m_audioOn = true;
};

// A full-width strip with the board's error, shown only while there is one.
class ErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);
    void present(const std::optional<QString> &error);
    void setScale(double scale);
    GroundLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GroundLabel *m_label;
};

// What an empty tab shows.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyState(QWidget *parent = nullptr);
    void setScale(double scale);

private:
    GroundLabel *m_icon;
    GroundLabel *m_title;
    GroundLabel *m_hint;
};

} // namespace velmora::kds
