#include "SearchBar.h"

SearchBar::SearchBar(QWidget *parent)
    : QWidget(parent)
{
    hide();
}
