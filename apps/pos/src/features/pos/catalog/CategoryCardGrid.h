#pragma once

#include <QWidget>

// The catalog's home: one card per product category and per combo category.
class CategoryCardGrid : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryCardGrid(QWidget *parent = nullptr);
};
