/*
 * Draws the icon rail and fills it with the entries that suit the signed-in role and the current
 * language. Entries are not updated in place: the constructor, a changed staff member and a
 * changed language all lead to rebuild(), which deletes every entry and makes the set anew.
 * Pointers from entries() are therefore good only until the next rebuild. Taps on route entries go
 * out through the Navigate callback, and the printing entry answers with a toast.
 */
#include "features/pos/LeftSidebar.h"
#include "core/settings/DisplayInterface.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "features/pos/PosStyle.h"
#include "features/pos/topbar/ProfileMenu.h"
#include "platform/i18n/keys/nav.h"
#include "uikit/TopToast.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Icons stay light on the rail's dark fill in every theme.
QColor railContent()
{
    // primaryDarker() is also the fill LeftSidebar::paintEvent() lays down; the two must change
    // together, or the contrast is worked out against the wrong background.
    return AppTheme::withContrast(AppTheme::color(Semantic::onColour),
                                  AppTheme::color(Semantic::onColour), {AppTheme::primaryDarker()},
                                  4.5);
}

} // namespace

SidebarIcon::SidebarIcon(AppIcon icon, const QString &tooltip, bool active, double iconScale,
                         QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_active(active)
    , m_iconScale(iconScale)
{
    setToolTip(tooltip);
    // The button has no text of its own, so the tooltip also serves as its name for screen
    // readers.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // A tap on the rail leaves the keyboard focus in the field that has it.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(PosStyle::kRailWidth, PosStyle::kRailEntryHeight);
}

QSize SidebarIcon::sizeHint() const
{
    return {PosStyle::kRailWidth, PosStyle::kRailEntryHeight};
}

void SidebarIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor content = railContent();
    if (m_active) {
        // The bar keeps 6 pixels clear above and below, so an entry 60 high would get a bar of 48.
        painter.fillRect(QRect(0, 6, PosStyle::kRailActiveBarWidth, height() - 12), content);
    } else {
        // An inactive icon is brighter while pressed or under the pointer, and dimmer at rest.
        content.setAlphaF(isDown() || underMouse() ? 0.85f : 0.55f);
    }
    // The scale changes the icon only; the entry keeps its fixed size and the icon stays centred
    // in it.
    const qreal side = PosStyle::kRailIconSize * m_iconScale;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    m_icon.paint(painter, box, content);
}

LeftSidebar::LeftSidebar(Navigate push, const DisplayInterface &display, QWidget *parent)
    : QWidget(parent)
    , m_push(std::move(push))
    , m_display(display)
{
    setObjectName(QStringLiteral("LeftSidebar"));
    setFixedWidth(PosStyle::kRailWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(4);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &LeftSidebar::rebuild);
    rebuild();
}

void LeftSidebar::setStaff(const AuthState &staff)
{
    // An unchanged state keeps the existing entries instead of replacing them for nothing.
    if (staff == m_staff)
        return;
    m_staff = staff;
    rebuild();
}

QList<SidebarIcon *> LeftSidebar::entries() const
{
    QList<SidebarIcon *> shown;
    // The stretch above settings is a layout item without a widget; the cast yields null for it,
    // so it is left out.
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *entry = qobject_cast<SidebarIcon *>(m_column->itemAt(i)->widget()))
            shown << entry;
    return shown;
}

void LeftSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::primaryDarker());
}

void LeftSidebar::rebuild()
{
    // Taking an item out of the layout makes it ours to delete, along with its widget. The stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Translations &texts = translationsProvider().state();
    const bool manager = m_staff.isManager();
    const bool waiter = m_staff.isWaiter();

    // Entries are appended, so the order of the calls below is the order on the rail. The
    // translation key doubles as the object name.
    auto add = [&](const char *key, AppIcon icon, bool active, std::function<void()> tap) {
        auto *entry = new SidebarIcon(std::move(icon), texts.t(key), active,
                                      m_display.uiIconScale(), this);
        entry->setObjectName(QString::fromLatin1(key));
        // An empty function would throw when called, so an entry without a tap action gets no
        // connection.
        if (tap)
            connect(entry, &QAbstractButton::clicked, this, std::move(tap));
        m_column->addWidget(entry);
    };
    // The returned function keeps the pointer, not a copy of the text, so `location` must be a
    // string literal or live as long as the entry.
    auto open = [this](const char *location) {
        return [this, location] {
            if (m_push)
                m_push(QString::fromLatin1(location));
        };
    };

    // Home is where the rail lives: tapping it stays here.
    add(tr::navHome, AppIcons::home(), true, {});
    // Staff who are neither manager nor waiter get home, open orders, order history and printing
    // here; settings is decided separately below.
    if (manager)
        add(tr::navLauncher, AppIcons::dashboard(), false, open("/dashboard"));
    add(tr::navOpenOrders, AppIcons::receipts(), false, open("/orders/open"));
    if (!waiter)
        add(tr::navOrderHistory, AppIcons::history(), false, open("/orders/history"));
    if (manager)
        add(tr::navReports, AppIcons::reports(), false, open("/reports"));
    // Tickets print by themselves when an order goes to the kitchen; the entry
    // only says so.
    add(tr::navPrint, AppIcons::printer(), false, [this] {
        // The hint is looked up at the tap, because `texts` is a local of rebuild() and must not
        // be used after it returns.
        TopToast::showSnack(
                this, SnackBar{.content = translationsProvider().state().t(tr::navPrintAutoHint)});
    });
    // Takes up the free height, which pushes settings to the bottom.
    m_column->addStretch(1);
    // The hub decides what each admitted role sees in it; the route table says
    // who is admitted, as for the profile menu.
    if (staffMayOpen(QStringLiteral("/settings"), m_staff))
        add(tr::navSettings, AppIcons::settings(), false, open("/settings"));
    update();
}

} // namespace velmora::pos
