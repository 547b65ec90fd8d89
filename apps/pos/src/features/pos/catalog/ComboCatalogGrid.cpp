#include "ComboCatalogGrid.h"

ComboCatalogGrid::ComboCatalogGrid(QWidget *parent)
    : QWidget(parent)
{
}
