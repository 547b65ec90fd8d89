#pragma once

#include <QWidget>

// The combos of the open combo category as cards.
class ComboCatalogGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ComboCatalogGrid(QWidget *parent = nullptr);
};
