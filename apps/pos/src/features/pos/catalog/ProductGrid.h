#pragma once

#include "uikit/LoadStates.h"

#include <QPersistentModelIndex>
#include <QWidget>

namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

class QLabel;
class QListView;

namespace velmora::pos {

class AuthService;
class CatalogEditors;
class ProductCardDelegate;
class ProductListModel;
class SellingScreenData;
class ProductEntity;

// The filtered product list of the catalog as cards or rows.
class ProductGrid : public QWidget
{
    Q_OBJECT
public:
    // A tap in edit mode opens the product's editor from `editors`; edit mode
    // is for the catalog editors `auth` signs in; the cards' pictures come from
    // `pictures`. All three outlive the grid.
    ProductGrid(SellingScreenData &data, CatalogEditors &editors, AuthService &auth,
                velmora::uikit::NetworkImageLoader &pictures, QWidget *parent = nullptr);

    // Cards per row at the grid's width (a list has one).
    int columnCount() const;

    QListView *view() const { return m_view; }
    ProductListModel *model() const { return m_model; }
    ProductCardDelegate *delegate() const { return m_delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshLook();
    void layoutCells();
    void activate(const QModelIndex &index, const QPoint &position);
    bool editModeInEffect() const;

    SellingScreenData &m_data;
    CatalogEditors &m_editors;
    AuthService &m_auth;
    velmora::uikit::LoadStates m_states;
    QWidget *m_errorHolder;
    QLabel *m_emptyIcon;
    QLabel *m_emptyText;
    QListView *m_view;
    ProductListModel *m_model;
    ProductCardDelegate *m_delegate;
    velmora::uikit::NetworkImageFades *m_fades;
    QString m_shownError;
};

} // namespace velmora::pos
