#pragma once

#include <QWidget>

#include <functional>

namespace velmora::uikit {

// A horizontal slider with two handles, the lower and the upper end of a range
// of whole numbers from `minimum` to `maximum` in steps of `step`. A press
// takes the nearer handle (on a tie the one that can move towards the press)
// and dragging moves it on the steps; the handles never cross. Each handle
// shows its value above it, written by the value text function. The arrow
// keys move the handle last taken by one step.
class RangeSlider : public QWidget
{
    Q_OBJECT
public:
    enum class Handle { lower, upper };

    RangeSlider(int minimum, int maximum, int step, QWidget *parent = nullptr);

    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    // Snaps both to the steps within the bounds; an upper below the lower is
    // raised to it.
    void setValues(int lower, int upper);
    void setValueText(std::function<QString(int)> text);

    // Where a handle's centre is drawn (for tests that drag it).
    QPoint handleCenter(Handle handle) const;
    // The x position of a value on the track.
    int positionOf(int value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valuesChanged(int lower, int upper);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int snapped(int value) const;
    int valueAt(int x) const;
    int trackLeft() const;
    int trackRight() const;
    int trackY() const;
    void moveHandle(Handle handle, int value);

    int m_minimum;
    int m_maximum;
    int m_step;
    int m_lower;
    int m_upper;
    Handle m_active = Handle::upper;
    bool m_dragging = false;
    std::function<QString(int)> m_text;
};

} // namespace velmora::uikit
