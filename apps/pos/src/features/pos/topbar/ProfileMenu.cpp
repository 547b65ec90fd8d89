/*
 * Draws the profile chip and builds the menu with the staff member's details, the pages they may
 * open, and logout. buildProfileMenu reads the staff state and the language once, so an open menu
 * does not follow later changes; a new one has to be built. Entries do not act themselves but run
 * copies of the caller's actions, queued on the parent. The menu is returned unopened and deletes
 * itself on closing.
 */
#include "ProfileMenu.h"

#include "theme/TextScale.h"
#include "core/auth/AuthSession.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRoutes.h"
#include "theme/AppIcons.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/nav.h"
#include "ui/i18n/RoleNames.h"
#include "uikit/MenuPlacement.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"
#include "theme/AppTheme.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kChipIcon = 16;

} // namespace

// A missing tenant name and an empty one both lead to the fallback, so the label is never blank.
QString profileTenantLabel(const AuthState &staff)
{
    const QString name = staff.tenantName.value_or(QString());
    return name.isEmpty() ? QStringLiteral("Velmora") : name;
}

// A location that matches no route counts as not allowed. The checks run left to right, so the
// route is dereferenced only once it is known to exist.
bool staffMayOpen(const QString &location, const AuthState &staff)
{
    const std::optional<RouteMatch> match = matchRoute(location);
    return match && match->route
            && routeAllowed(match->route->name, AuthSession::toRouterSession(staff));
}

ProfileChip::ProfileChip(double iconScale, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconScale(iconScale)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QFont ProfileChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(TextScale::pixels(14));
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ProfileChip::sizeHint() const
{
    const int icon = int(kChipIcon * m_iconScale);
    // Mirrors the layout in paintEvent: 12 before the icon, 8 between icon and text, 14 after it.
    // At scale 1.25 the icon is 20 wide, so a text of 60 gives 12 + 20 + 8 + 60 + 14 = 114, with
    // the text starting at 40.
    return {12 + icon + 8 + QFontMetrics(chipFont()).horizontalAdvance(text()) + 14,
            TopBarStyle::kChipHeight};
}

void ProfileChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, TopBarStyle::chipColor());
    if (isDown())
        painter.fillPath(shape, TopBarStyle::onBar(0.1));
    const qreal icon = kChipIcon * m_iconScale;
    const QRectF iconBox(12, (height() - icon) / 2, icon, icon);
    AppIcons::named(QStringLiteral("lock")).paint(painter, iconBox, TopBarStyle::onBar());
    painter.setFont(chipFont());
    painter.setPen(TopBarStyle::onBar());
    painter.drawText(QRectF(iconBox.right() + 8, 0, width() - iconBox.right() - 8, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

// The parent must not be null, since it is the context object of every entry's connection and Qt
// refuses to connect to a null one.
QMenu *buildProfileMenu(const AuthState &staff, const ProfileMenuActions &actions, QWidget *parent)
{
    const Translations &texts = translationsProvider().state();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("profileMenu"));
    // Closing the menu destroys it, so callers should hold it through a guarded pointer if they
    // keep it at all.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    keepMenuInsideWindow(menu);

    auto *header = new QWidget(menu);
    header->setObjectName(QStringLiteral("profileHeader"));
    // A press on the header is not a choice: it stays with the header.
    header->setAttribute(Qt::WA_NoMousePropagation);
    auto *lines = new QVBoxLayout(header);
    lines->setContentsMargins(16, 10, 16, 8);
    lines->setSpacing(2);
    const QString userName = staff.userName.value_or(QString());
    auto *name = new DataLabel(userName.isEmpty() ? QStringLiteral("?") : userName, header);
    name->setObjectName(QStringLiteral("profileName"));
    setTextStyle(name, 15, QFont::Bold);
    auto *detail =
            new DataLabel(roleHeading(texts, staff.role.value_or(QString())) + QStringLiteral(" • ")
                                  + staff.tenantName.value_or(QString()),
                          header);
    detail->setObjectName(QStringLiteral("profileDetail"));
    detail->setProperty("secondary", true);
    setTextStyle(detail, 12);
    lines->addWidget(name);
    lines->addWidget(detail);
    auto *headerAction = new QWidgetAction(menu);
    // The widget action takes ownership of the header, and the menu owns the action, so all of it
    // goes with the menu.
    headerAction->setDefaultWidget(header);
    menu->addAction(headerAction);

    // The translation key doubles as the action's object name, so an entry can be found whatever
    // the language. The connection hangs on the parent rather than the menu: a queued run survives
    // the menu's deletion but is dropped if the parent is destroyed first.
    const auto entry = [&](const char *key, const QString &icon, const QColor &color,
                           std::function<void()> run) {
        QAction *action = menu->addAction(AppIcons::named(icon).icon(color), texts.t(key));
        action->setObjectName(QString::fromLatin1(key));
        // Run once the menu has closed and its event has returned: the entry
        // may replace the page the menu sits on.
        QObject::connect(action, &QAction::triggered, parent, std::move(run), Qt::QueuedConnection);
    };
    // The push action is copied into the returned function because that runs after this function
    // has returned, when the reference to actions may no longer be valid. An unset action makes
    // the entry do nothing.
    const auto open = [&actions](const QString &location) {
        return [push = actions.push, location] {
            if (push)
                push(location);
        };
    };
    const bool dashboard = staffMayOpen(QStringLiteral("/dashboard"), staff);
    const bool settings = staffMayOpen(QStringLiteral("/settings"), staff);
    // The separator depends on having at least one page entry; otherwise it would stand right next
    // to the one above logout.
    if (dashboard || settings)
        menu->addSeparator();
    if (dashboard)
        entry(tr::navDashboard, QStringLiteral("dashboard"), AppTheme::textSecondary(),
              open(QStringLiteral("/dashboard")));
    if (settings)
        entry(tr::navSettings, QStringLiteral("settings"), AppTheme::textSecondary(),
              open(QStringLiteral("/settings")));
    menu->addSeparator();
    entry(tr::authLogout, QStringLiteral("logout"), AppTheme::color(Semantic::danger),
          [logout = actions.logout] {
              if (logout)
                  logout();
          });
    return menu;
}

} // namespace velmora::pos
