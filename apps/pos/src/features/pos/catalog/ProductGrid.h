#pragma once

#include <QWidget>

// The filtered product list of the catalog as cards or rows.
class ProductGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ProductGrid(QWidget *parent = nullptr);
};
