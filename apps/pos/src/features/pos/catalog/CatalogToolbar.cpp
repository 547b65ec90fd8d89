/*
 * Draws the button strip above the catalog and keeps it in step with the selling screen's state.
 * Clicks on search, edit mode and the view toggle write shared values in SellingScreenData, while
 * home and favorites are passed on as signals for the owner to handle. Changes of the watched
 * values, the session or the language lead to refresh, which recomputes the whole strip from
 * current state. While searchOpen is set, syncSearchField puts a CatalogSearchField where the
 * middle group of buttons was.
 */
#include "CatalogToolbar.h"

#include "features/catalog/CatalogEditors.h"
#include "CatalogSearchField.h"
#include "CatalogStyle.h"
#include "FilterDialog.h"
#include "core/catalog/ProductFilter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/auth/SessionInterface.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Replaces the colour's alpha instead of scaling it; the parameter is a copy, so the theme's
// colour stays as it was.
QColor tinted(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QWidget *divider(QWidget *parent)
{
    return hairline(parent, Qt::Vertical, 24);
}

} // namespace

// Focus comes by the Tab key and not by a click, so tapping a button leaves the keyboard focus
// where it was. The fixed size policy makes sizeHint the exact size.
ToolbarIcon::ToolbarIcon(const QString &objectName, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// refresh sets icons again on each run, so an unchanged one returns early and costs no repaint.
// setActive does the same for its flag.
void ToolbarIcon::setAppIcon(const AppIcon &icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void ToolbarIcon::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QSize ToolbarIcon::sizeHint() const
{
    return {AppTheme::kMinTouchSize, AppTheme::kMinTouchSize};
}

void ToolbarIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor control = AppTheme::controlText();
    // Painted from back to front: the active background, the focus ring, then the icon, so neither
    // covers the symbol.
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tinted(control, 0.10f));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
    if (hasFocus()) {
        painter.setPen(QPen(control, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    // A qreal, so that halving keeps fractions: in a button 47 wide the 22-wide icon starts at
    // 12.5 and stays centred.
    const qreal side = CatalogStyle::kIconSize;
    const QRectF iconRect((width() - side) / 2, (height() - side) / 2, side, side);
    m_icon.paint(painter, iconRect, m_active ? control : AppTheme::textMuted());
}

// The data, the session and the editors are kept as references and must outlive the toolbar.
CatalogToolbar::CatalogToolbar(SellingScreenData &data, SessionInterface &session,
                               CatalogEditors &editors, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_session(session)
    , m_editors(editors)
{
    setObjectName(QStringLiteral("catalogToolbar"));
    setFixedHeight(CatalogStyle::kToolbarHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 6, 8, 6);
    m_row->setSpacing(4);

    m_home = new ToolbarIcon(QStringLiteral("toolbarHome"), this);
    m_home->setAppIcon(AppIcons::home());
    connect(m_home, &ToolbarIcon::clicked, this, &CatalogToolbar::homeRequested);
    m_row->addWidget(m_home);
    m_row->addWidget(divider(this));

    // These buttons share one parent widget, so that refresh can swap the whole group for the
    // search field with a single setVisible.
    m_controls = new QWidget(this);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    m_search = new ToolbarIcon(QStringLiteral("toolbarSearch"), m_controls);
    m_search->setAppIcon(AppIcons::named(QStringLiteral("search")));
    // Raises the shared flag and nothing more; syncSearchField creates the field when the change
    // is announced, whoever set the flag.
    connect(m_search, &ToolbarIcon::clicked, this, [this] { m_data.searchOpen().set(true); });
    controls->addWidget(m_search);
    m_filter = new ToolbarIcon(QStringLiteral("toolbarFilter"), m_controls);
    m_filter->setAppIcon(AppIcons::named(QStringLiteral("tune")));
    connect(m_filter, &ToolbarIcon::clicked, this, [this] { openFilterDialog(this, m_data); });
    controls->addWidget(m_filter);
    m_favorites = new ToolbarIcon(QStringLiteral("toolbarFavorites"), m_controls);
    connect(m_favorites, &ToolbarIcon::clicked, this, &CatalogToolbar::favoritesToggled);
    controls->addWidget(m_favorites);
    m_editDivider = divider(m_controls);
    controls->addWidget(m_editDivider);
    m_editMode = new ToolbarIcon(QStringLiteral("toolbarEditMode"), m_controls);
    m_editMode->setAppIcon(AppIcons::settings());
    // Flips the stored flag itself. The button is visible to catalog editors only, and for them
    // the flag and editModeInEffect agree.
    connect(m_editMode, &ToolbarIcon::clicked, this, [this] {
        HeldValue<bool> &flag = m_data.catalogEditMode();
        flag.set(!flag.state());
    });
    controls->addWidget(m_editMode);
    m_editHint = new ToolbarIcon(QStringLiteral("toolbarEditHint"), m_controls);
    m_editHint->setAppIcon(AppIcons::named(QStringLiteral("edit")));
    connect(m_editHint, &ToolbarIcon::clicked, this,
            [this] { TopToast::showSnack(this, SnackBar{t(tr::catalogEditHint)}); });
    controls->addWidget(m_editHint);
    m_addNew = new ToolbarIcon(QStringLiteral("toolbarAddNew"), m_controls);
    m_addNew->setAppIcon(AppIcons::named(QStringLiteral("add")));
    connect(m_addNew, &ToolbarIcon::clicked, this, [this] { m_editors.addNew(this); });
    controls->addWidget(m_addNew);
    controls->addStretch(1);
    m_editBadge = new QLabel(m_controls);
    m_editBadge->setObjectName(QStringLiteral("toolbarEditBadge"));
    m_editBadge->setContentsMargins(10, 4, 10, 4);
    // Needed for the palette's Window colour, which refresh sets, to be painted behind the text.
    m_editBadge->setAutoFillBackground(true);
    setTextStyle(m_editBadge, 12, QFont::Bold);
    controls->addWidget(m_editBadge);
    m_row->addWidget(m_controls, 1);

    m_viewToggle = new ToolbarIcon(QStringLiteral("toolbarViewToggle"), this);
    connect(m_viewToggle, &ToolbarIcon::clicked, this, [this] {
        HeldValue<CatalogViewMode> &mode = m_data.catalogViewMode();
        mode.set(mode.state() == CatalogViewMode::grid ? CatalogViewMode::list
                                                       : CatalogViewMode::grid);
    });
    m_row->addWidget(m_viewToggle);

    // The values hold different types, so they are gathered as pointers to their common base,
    // Observable.
    for (const Observable *value : std::initializer_list<const Observable *>{
                 &m_data.searchQuery(), &m_data.productFilter(), &m_data.catalogEditMode(),
                 &m_data.catalogViewMode()})
        connect(value, &Observable::changed, this, &CatalogToolbar::refresh);
    // Kept apart from the loop above because this change has to create or remove the search field
    // before the refresh.
    connect(&m_data.searchOpen(), &Observable::changed, this, &CatalogToolbar::syncSearchField);
    // Another user may gain or lose the right to edit the catalog, which shows or hides the edit
    // buttons.
    connect(&m_session, &SessionInterface::changed, this, &CatalogToolbar::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &CatalogToolbar::refresh);
    // Ends in refresh, so this one call gives the buttons their first texts and states and also
    // adds the field if a search is already open.
    syncSearchField();
}

// A click on the star does not change m_favoritesOnly; the star changes when the owner reports the
// new state through this call.
void CatalogToolbar::setFavoritesOnly(bool on)
{
    m_favoritesOnly = on;
    refresh();
}

void CatalogToolbar::setInCategory(bool inCategory)
{
    m_inCategory = inCategory;
    refresh();
}

// Both conditions are needed: the shared flag can still be on when a session without the editing
// right takes over, and the toolbar must then look and act as if it were off.
bool CatalogToolbar::editModeInEffect() const
{
    return m_data.catalogEditMode().state() && m_session.current().catalogEditor;
}

// Brings the field in line with searchOpen; when they already agree it just refreshes. The row
// holds home, divider, controls and view toggle at 0 to 3, so the field goes in at 3 and pushes
// the toggle to 4.
void CatalogToolbar::syncSearchField()
{
    const bool open = m_data.searchOpen().state();
    if (open && !m_searchField) {
        m_searchField = new CatalogSearchField(m_data, this);
        // In the place of the controls, up to the view toggle.
        m_row->insertWidget(m_row->indexOf(m_controls) + 1, m_searchField, 1);
        m_searchField->show();
    } else if (!open && m_searchField) {
        // Closing may come from the field's own key handler: it goes later.
        m_searchField->hide();
        m_searchField->deleteLater();
        // Cleared at once, not when the deletion happens: refresh below then sees a closed search,
        // and reopening before the deletion creates a new field.
        m_searchField = nullptr;
    }
    refresh();
}

void CatalogToolbar::refresh()
{
    // Taken from the widget rather than from searchOpen, so the buttons are hidden only when the
    // field is there to replace them.
    const bool searchOpen = static_cast<bool>(m_searchField);
    const bool editor = m_session.current().catalogEditor;
    const bool editing = editModeInEffect();

    // Home is highlighted on the category overview; inside a category the same button offers the
    // way back.
    m_home->setActive(!m_inCategory);
    m_home->setToolTip(m_inCategory ? t(tr::catalogBackToCategories) : t(tr::catalogHomePage));
    m_controls->setVisible(!searchOpen);

    m_search->setActive(!m_data.searchQuery().state().isEmpty());
    m_search->setToolTip(t(tr::catalogSearch));
    m_filter->setActive(m_data.productFilter().state().isSet());
    m_filter->setToolTip(t(tr::catalogFilter));
    m_favorites->setActive(m_favoritesOnly);
    m_favorites->setAppIcon(m_favoritesOnly ? AppIcons::named(QStringLiteral("star"))
                                            : AppIcons::favoriteOff());
    m_favorites->setToolTip(t(tr::catalogFavorites));

    // Two levels: a user with the editing right sees the mode button and its divider at all times,
    // while the hint, the add button and the badge appear only with the mode in effect.
    m_editDivider->setVisible(editor);
    m_editMode->setVisible(editor);
    m_editMode->setActive(editing);
    m_editMode->setToolTip(editing ? t(tr::catalogEditModeOff) : t(tr::catalogEditModeOn));
    m_editHint->setVisible(editing);
    m_editHint->setActive(true);
    m_editHint->setToolTip(t(tr::catalogEditTapHint));
    m_addNew->setVisible(editing);
    m_addNew->setActive(true);
    m_addNew->setToolTip(t(tr::catalogAddNew));
    m_editBadge->setVisible(editing);
    m_editBadge->setText(QStringLiteral("✎ ") + t(tr::catalogEditBadge));
    QPalette badge = m_editBadge->palette();
    badge.setColor(QPalette::Window, tinted(AppTheme::controlText(), 0.12f));
    badge.setColor(QPalette::WindowText, AppTheme::controlText());
    m_editBadge->setPalette(badge);

    // The toggle shows the view a tap leads to, not the present one: in the grid it carries the
    // list icon.
    const bool grid = m_data.catalogViewMode().state() == CatalogViewMode::grid;
    m_viewToggle->setAppIcon(grid ? AppIcons::viewList() : AppIcons::viewGrid());
    m_viewToggle->setToolTip(grid ? t(tr::catalogListView) : t(tr::catalogCardView));
    // The toolbar's own background depends on the edit mode, so it has to be repainted too, not
    // just its child widgets.
    update();
}

void CatalogToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface());
    // The faint tint marks edit mode and goes over the surface colour. The bottom line is drawn
    // last so that the tint does not cover it; at a height of 56 it lies at y = 55.
    if (editModeInEffect())
        painter.fillRect(rect(), tinted(AppTheme::controlText(), 0.05f));
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::borderColor());
}

} // namespace velmora::pos
