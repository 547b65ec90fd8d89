#pragma once

#include "theme/AppIcons.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace velmora::pos {

// The bar's text buttons: a pill filled in `fill` with its text in `text` (new
// order), or, without a fill, outlined in translucent white with white text
// (open tables).
class NavButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Fill
    {
        QColor fill;
        QColor text;
    };
    NavButton(std::optional<Fill> fill, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont buttonFont() const;
    std::optional<Fill> m_fill;
};

// A white icon on the bar, scaled by the interface icon scale.
class NavIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    NavIconButton(velmora::theme::AppIcon icon, double iconScale, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::AppIcon m_icon;
    double m_iconScale;
};

} // namespace velmora::pos
