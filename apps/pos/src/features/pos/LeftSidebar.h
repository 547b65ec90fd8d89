#pragma once

#include "core/auth/AuthState.h"
#include "theme/AppIcons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velmora::pos {

class DisplayInterface;

// One entry of the icon rail: the icon (scaled), its tooltip, and a bar along
// the left edge while it is the active entry; the others are drawn dimmed.
class SidebarIcon : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarIcon(velmora::theme::AppIcon icon, const QString &tooltip, bool active, double iconScale,
                QWidget *parent = nullptr);

    bool isActiveEntry() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::AppIcon m_icon;
    bool m_active;
    double m_iconScale;
};

// The selling screen's icon rail: home (always the active entry), the launcher,
// open orders, order history, reports, the printing hint and, at the bottom,
// settings, each shown to the roles allowed there. Routes open on top of the
// selling screen through `push`.
class LeftSidebar : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    // The entries' icons follow `display`'s icon scale.
    LeftSidebar(Navigate push, const DisplayInterface &display, QWidget *parent = nullptr);

    // The signed-in staff member: the entries follow their role.
    void setStaff(const AuthState &staff);

    // The entries on the rail, top to bottom; each is named after its tooltip
    // key ("nav.home", ...).
    QList<SidebarIcon *> entries() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    Navigate m_push;
    const DisplayInterface &m_display;
    AuthState m_staff;
    QVBoxLayout *m_column = nullptr;
};

} // namespace velmora::pos
