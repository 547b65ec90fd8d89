#pragma once

#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

// The bar's text buttons: a pill filled in `fill` (new order), or, without a
// fill, outlined in translucent white (open tables).
class NavButton : public QAbstractButton
{
    Q_OBJECT
public:
    NavButton(std::optional<QColor> fill, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont buttonFont() const;
    std::optional<QColor> m_fill;
};

// A white icon on the bar, scaled by the interface icon scale.
class NavIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    NavIconButton(AppIcon icon, double iconScale, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    double m_iconScale;
};
