#pragma once

#include <QObject>

#include <QCoroTask>

namespace velmora::pos {

// Window mode and interface scale of the general settings (`DisplayServices`).
enum class DisplayMode { fullscreen, window, maximized };
class DisplayInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<>
    initDisplay() = 0; // reads "display_mode"; store failures reach the caller
    // The window mode read by initDisplay (maximized before); the widget layer
    // puts the window in it (ui/app/WindowDisplay.h).
    virtual DisplayMode displayMode() const = 0;
    virtual QCoro::Task<> initUiScale() = 0; // reads the scales; store failures reach the caller
    virtual double uiFontScale() const = 0;  // 1 by default
    virtual double uiIconScale() const = 0;  // 1 by default
    // Each stores the value first (a scale clamped to 0.8-1.4), then announces it.
    virtual QCoro::Task<> setDisplayMode(DisplayMode mode) = 0;
    virtual QCoro::Task<> setUiFontScale(double scale) = 0;
    virtual QCoro::Task<> setUiIconScale(double scale) = 0;
signals:
    void uiFontScaleChanged(double scale);
    void uiIconScaleChanged(double scale);
    void displayModeChanged(DisplayMode mode);
};

} // namespace velmora::pos
