#pragma once

#include "core/auth/AuthState.h"

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace velmora::pos {

// The name the bar gives the restaurant: the tenant's, else "Velmora".
QString profileTenantLabel(const AuthState &staff);

// Whether the signed-in staff member may open the page at `location`: the
// route table's access entry decides, so the menu never offers a page the
// router would refuse.
bool staffMayOpen(const QString &location, const AuthState &staff);

// The bar's profile chip: a lock and the restaurant's name.
class ProfileChip : public QAbstractButton
{
    Q_OBJECT
public:
    ProfileChip(double iconScale, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;
    double m_iconScale;
};

// What the menu's entries do.
struct ProfileMenuActions
{
    std::function<void(const QString &location)> push;
    std::function<void()> logout;
};

// The profile menu for this staff member: a header that cannot be chosen
// (name, then role and restaurant), the launcher and the settings for the
// roles allowed there, and logout. Its entries are named after their text
// keys ("nav.dashboard", "nav.settings", "auth.logout"); a chosen entry runs
// once the menu has closed, and only while `parent` lives.
QMenu *buildProfileMenu(const AuthState &staff, const ProfileMenuActions &actions, QWidget *parent);

} // namespace velmora::pos
