#pragma once

#include "theme/AppIcons.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "CatalogSearchField.h"

class QLabel;
class QHBoxLayout;

namespace velmora::pos {

class CatalogEditors;
class SellingScreenData;
class SessionInterface;

// A small square icon button of the catalog toolbar with its tooltip. Active:
// the icon in the control colour on a faint tint of it; inactive: a muted icon
// on nothing.
class ToolbarIcon : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToolbarIcon(const QString &objectName, QWidget *parent = nullptr);

    void setAppIcon(const velmora::theme::AppIcon &icon);
    void setActive(bool active);
    bool isActive() const { return m_active; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::AppIcon m_icon;
    bool m_active = false;
};

// The bar across the top of the catalog column: home, search, filter,
// favourites, edit mode and the grid/list toggle. It changes only the shared
// selling-screen state; the frame tells it what is open and takes its home
// and favourites actions.
class CatalogToolbar : public QWidget
{
    Q_OBJECT
public:
    // The edit switch counts for catalog editors of `session` only; the add
    // button opens `editors`' add-new choice.
    CatalogToolbar(SellingScreenData &data, SessionInterface &session, CatalogEditors &editors,
                   QWidget *parent = nullptr);

    void setFavoritesOnly(bool on);
    // True while a product category or a combo category is open.
    void setInCategory(bool inCategory);

    // Edit mode counts only for catalog editors, whatever the flag holds.
    bool editModeInEffect() const;

    // The open search field, or null.
    CatalogSearchField *searchField() const { return m_searchField; }

signals:
    void homeRequested();
    void favoritesToggled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void syncSearchField();

    SellingScreenData &m_data;
    SessionInterface &m_session;
    CatalogEditors &m_editors;
    bool m_favoritesOnly = false;
    bool m_inCategory = false;

    QHBoxLayout *m_row = nullptr;
    ToolbarIcon *m_home = nullptr;
    QWidget *m_controls = nullptr;
    ToolbarIcon *m_search = nullptr;
    ToolbarIcon *m_filter = nullptr;
    ToolbarIcon *m_favorites = nullptr;
    QWidget *m_editDivider = nullptr;
    ToolbarIcon *m_editMode = nullptr;
    ToolbarIcon *m_editHint = nullptr;
    ToolbarIcon *m_addNew = nullptr;
    QLabel *m_editBadge = nullptr;
    ToolbarIcon *m_viewToggle = nullptr;
    QPointer<CatalogSearchField> m_searchField;
};

} // namespace velmora::pos
