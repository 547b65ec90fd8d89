#include "CatalogToolbar.h"

CatalogToolbar::CatalogToolbar(QWidget *parent)
    : QWidget(parent)
{
}

void CatalogToolbar::setFavoritesOnly(bool on)
{
    m_favoritesOnly = on;
}

void CatalogToolbar::setInCategory(bool inCategory)
{
    m_inCategory = inCategory;
}
