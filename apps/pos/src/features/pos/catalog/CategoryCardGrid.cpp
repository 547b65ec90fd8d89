#include "CategoryCardGrid.h"

CategoryCardGrid::CategoryCardGrid(QWidget *parent)
    : QWidget(parent)
{
}
