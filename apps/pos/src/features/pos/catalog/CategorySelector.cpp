#include "CategorySelector.h"

CategorySelector::CategorySelector(QWidget *parent)
    : QWidget(parent)
{
}

void CategorySelector::setSelectedCategory(const std::optional<QString> &categoryId)
{
    m_selected = categoryId;
}
