#pragma once

#include <QWidget>

// The bar across the top of the catalog column: home, search, filter,
// favourites, edit mode and the grid/list toggle. It changes only the shared
// selling-screen state; the frame tells it what is open and takes its home
// and favourites actions.
class CatalogToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit CatalogToolbar(QWidget *parent = nullptr);

    void setFavoritesOnly(bool on);
    // True while a product category or a combo category is open.
    void setInCategory(bool inCategory);

signals:
    void homeRequested();
    void favoritesToggled();

private:
    bool m_favoritesOnly = false;
    bool m_inCategory = false;
};
