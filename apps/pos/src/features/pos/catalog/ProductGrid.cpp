#include "ProductGrid.h"

ProductGrid::ProductGrid(QWidget *parent)
    : QWidget(parent)
{
}
