#pragma once

#include "core/settings/DisplayInterface.h"

#include <QCoroTask>

namespace velmora::pos {

// The window mode of this computer ("display_mode": "auto", "fullscreen",
// "window"; anything else reads as auto, which maximises). It belongs to the
// computer, not to the restaurant or the staff member. Putting the window in
// the mode is the widget layer's (ui/app/WindowDisplay.h).
class DisplayService
{
public:
    void init();
    DisplayMode mode() const { return m_mode; }
    // Stores the mode; false when the preference store did not take it (the
    // mode still holds for this run).
    bool set(DisplayMode mode);

    static QString wordOf(DisplayMode mode);

private:
    DisplayMode m_mode = DisplayMode::maximized;
};

// The two interface scales of this computer, each within 0.8-1.4: one for all
// text ("ui_font_scale"), one for the selling screen's navigation icons
// ("ui_icon_scale"). A stored value outside the range reads clamped and is
// not rewritten until it is changed.
class UiScaleService
{
public:
    static constexpr double kMin = 0.8;
    static constexpr double kMax = 1.4;

    static double clampScale(double value);

    void init();
    double fontScale() const { return m_font; }
    double iconScale() const { return m_icon; }
    void setFontScale(double value);
    void setIconScale(double value);

private:
    double m_font = 1.0;
    double m_icon = 1.0;
};

// The terminal's window mode and scales as the frame and the settings screen
// use them: each change is stored first, then announced, so every watcher
// (the root application, the top bar, the sidebar, the window) follows at once.
class DeviceDisplay : public DisplayInterface
{
    Q_OBJECT
public:
    using DisplayInterface::DisplayInterface;

    QCoro::Task<> initDisplay() override;
    DisplayMode displayMode() const override { return m_display.mode(); }
    QCoro::Task<> initUiScale() override;
    double uiFontScale() const override { return m_scales.fontScale(); }
    double uiIconScale() const override { return m_scales.iconScale(); }
    QCoro::Task<> setDisplayMode(DisplayMode mode) override;
    QCoro::Task<> setUiFontScale(double scale) override;
    QCoro::Task<> setUiIconScale(double scale) override;

private:
    DisplayService m_display;
    UiScaleService m_scales;
};

} // namespace velmora::pos
