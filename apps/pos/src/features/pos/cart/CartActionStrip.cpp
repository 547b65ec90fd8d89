#include "CartActionStrip.h"

CartActionStrip::CartActionStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartActionStrip"));
    setFixedHeight(52);
}
