#pragma once

#include <QObject>
#include <QSize>

#include <algorithm>

namespace velmora::pos {

// Sizes given in design units (a 1366 x 768 screen) scaled to the window:
// widths by the ratio of the widths, heights by the ratio of the heights,
// radii by the smaller ratio, font sizes by the ratio of the widths. Updated
// whenever the root window changes size.
class DesignScale : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{1366, 768};

    DesignScale() = default;

    void setWindowSize(QSize size);
    QSize windowSize() const { return m_size; }

    double widthRatio() const;
    double heightRatio() const;

    double w(double v) const { return v * widthRatio(); }
    double h(double v) const { return v * heightRatio(); }
    double r(double v) const { return v * std::min(widthRatio(), heightRatio()); }
    double sp(double v) const { return v * widthRatio(); }

signals:
    void changed();

private:
    QSize m_size = kDesignSize;
};

// The text scale factor of every page: the system's text scale (percent / 100)
// times the interface font scale of the general settings.
double textScaleFactor(double systemTextScalePercent, double uiFontScale);

// The system's text scale in percent (the screen's logical DPI against 96).
double systemTextScalePercent();

} // namespace velmora::pos
