#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/Combos.h"

#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

class QLabel;
class QListView;
class QStackedLayout;

namespace velmora::pos {

class AuthService;
class CatalogEditors;
class ComboCardDelegate;
class ComboListModel;
class SellingScreenData;

// The combos of the open combo category as cards.
class ComboCatalogGrid : public QWidget
{
    Q_OBJECT
public:
    // A tap in edit mode opens the combo's editor from `editors`; edit mode is
    // for the catalog editors `auth` signs in; the cards' pictures come from
    // `pictures`. All three outlive the grid.
    ComboCatalogGrid(SellingScreenData &data, CatalogEditors &editors, AuthService &auth,
                     velmora::uikit::NetworkImageLoader &pictures, QWidget *parent = nullptr);
    ~ComboCatalogGrid() override;

    int columnCount() const;

    QListView *view() const { return m_view; }
    ComboListModel *model() const { return m_model; }
    // The text shown while the combos cannot be read, empty otherwise.
    QString errorText() const;

    // The two toasts of a combo tap.
    static void showAddedToCart(QWidget *context, const QString &comboName);
    static void showInactiveNotice(QWidget *context, const QString &comboName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followCategory();
    void refresh();
    void layoutCells();
    void activate(const QModelIndex &index);
    bool editModeInEffect() const;

    SellingScreenData &m_data;
    CatalogEditors &m_editors;
    AuthService &m_auth;
    std::optional<QString> m_categoryId;
    WatchedRows<ComboEntity> *m_combos = nullptr; // the data's, never owned
    QMetaObject::Connection m_combosChanged;
    QStackedLayout *m_stack;
    QWidget *m_none;
    QWidget *m_loading;
    QLabel *m_error;
    QWidget *m_empty;
    QListView *m_view;
    ComboListModel *m_model;
    ComboCardDelegate *m_delegate;
    velmora::uikit::NetworkImageFades *m_fades;
};

} // namespace velmora::pos
