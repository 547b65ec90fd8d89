/*
 * Keeps the window mode and the two interface scales in memory, loading them from PreferenceStore
 * and writing changes back to it. DeviceDisplay puts both services behind the coroutine interface;
 * its bodies await nothing, so each does its work in one go. Getters answer from memory and give
 * the member defaults until the init calls have run. A failed write is only logged: the new value
 * stays in force and is announced like a stored one.
 */
#include "core/settings/DisplayServices.h"

#include "platform/storage/PreferenceStore.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDisplay, "velmora.settings.display")

void DisplayService::init()
{
    // A missing entry becomes an empty string and takes the last branch, as does the "auto" that
    // wordOf writes for maximized.
    const QString word = PreferenceStore::text(PreferenceKeys::kDisplayMode).value_or(QString());
    if (word == QLatin1String("fullscreen"))
        m_mode = DisplayMode::fullscreen;
    else if (word == QLatin1String("window"))
        m_mode = DisplayMode::window;
    else
        m_mode = DisplayMode::maximized;
}

QString DisplayService::wordOf(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::fullscreen: return QStringLiteral("fullscreen");
    case DisplayMode::window: return QStringLiteral("window");
    case DisplayMode::maximized: break;
    }
    return QStringLiteral("auto");
}

bool DisplayService::set(DisplayMode mode)
{
    m_mode = mode;
    const bool stored = PreferenceStore::write(PreferenceKeys::kDisplayMode, wordOf(mode));
    if (!stored)
        qCWarning(lcDisplay) << "window mode not stored; it holds until the program ends";
    return stored;
}

double UiScaleService::clampScale(double value)
{
    // NaN compares false with both bounds and would pass through std::clamp unchanged. Infinity
    // also becomes 1.0 here, not a bound, while a finite 2.0 gives 1.4 and 0.5 gives 0.8.
    if (!std::isfinite(value))
        return 1.0;
    return std::clamp(value, kMin, kMax);
}

namespace {

double storedScale(const QString &key)
{
    bool ok = false;
    const double value = PreferenceStore::value(key, 1.0).toDouble(&ok);
    return ok ? UiScaleService::clampScale(value) : 1.0;
}

} // namespace

void UiScaleService::init()
{
    m_font = storedScale(PreferenceKeys::kUiFontScale);
    m_icon = storedScale(PreferenceKeys::kUiIconScale);
}

void UiScaleService::setFontScale(double value)
{
    m_font = clampScale(value);
    if (!PreferenceStore::write(PreferenceKeys::kUiFontScale, m_font))
        qCWarning(lcDisplay) << "text scale not stored; it holds until the program ends";
}

void UiScaleService::setIconScale(double value)
{
    m_icon = clampScale(value);
    if (!PreferenceStore::write(PreferenceKeys::kUiIconScale, m_icon))
        qCWarning(lcDisplay) << "icon scale not stored; it holds until the program ends";
}

QCoro::Task<> DeviceDisplay::initDisplay()
{
    m_display.init();
    co_return;
}

QCoro::Task<> DeviceDisplay::initUiScale()
{
    m_scales.init();
    // The pages are built after this; only the text scale is applied from outside them.
    emit uiFontScaleChanged(m_scales.fontScale());
    co_return;
}

QCoro::Task<> DeviceDisplay::setDisplayMode(DisplayMode mode)
{
    // The result is dropped, so the signal below goes out even when the store refused the mode.
    m_display.set(mode);
    // Announced also when the mode is the same: a tap on the chosen chip puts
    // the window back in it.
    emit displayModeChanged(mode);
    co_return;
}

QCoro::Task<> DeviceDisplay::setUiFontScale(double scale)
{
    const double before = m_scales.fontScale();
    m_scales.setFontScale(scale);
    // Compares values after clamping: at 1.4, a request for 1.6 is clamped to 1.4 again, so it is
    // written but not announced.
    if (m_scales.fontScale() != before)
        emit uiFontScaleChanged(m_scales.fontScale());
    co_return;
}

QCoro::Task<> DeviceDisplay::setUiIconScale(double scale)
{
    const double before = m_scales.iconScale();
    m_scales.setIconScale(scale);
    if (m_scales.iconScale() != before)
        emit uiIconScaleChanged(m_scales.iconScale());
    co_return;
}

} // namespace velmora::pos
