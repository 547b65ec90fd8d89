#pragma once

#include <QWidget>

// The row of whole-cart controls at the top of the cart panel: table,
// customer, discount for every line, order note and the print hint.
class CartActionStrip : public QWidget
{
    Q_OBJECT
public:
    explicit CartActionStrip(QWidget *parent = nullptr);
};
