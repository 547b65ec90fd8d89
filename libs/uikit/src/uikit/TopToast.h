#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace velmora::uikit {

// The action button of a snack bar: a label, its text colour and what it does.
struct SnackBarAction
{
    QString label;
    std::optional<QColor> textColor;
    std::function<void()> onPressed;
};

// What a screen asks to show. Only the content, the background colour and the
// action are used; the duration is ignored (every toast stays `displayDuration`).
struct SnackBar
{
    QString content;
    std::optional<QColor> backgroundColor;
    std::optional<SnackBarAction> action;
    std::chrono::milliseconds duration{4000};
};

class TopToastWidget;

// The one toast on screen, at the top right of the window. A new toast replaces
// the previous one at once. Conventional colours: green for success, amber for
// saved locally or partly done, the danger red #E94D6A for errors.
class TopToast
{
public:
    // Shows the toast over the window of `context` and returns at once. Without
    // a window nothing is shown (the previous toast is gone all the same).
    static void showSnack(QWidget *context, const SnackBar &snack);

    // The toast on screen, or null.
    static QWidget *current();

    // How long a toast stays (5 s); tests shorten it.
    static std::chrono::milliseconds displayDuration();
    static void setDisplayDuration(std::chrono::milliseconds duration);

private:
    friend class TopToastWidget;
    static void display(QWidget *context, const std::optional<SnackBarAction> &action,
                        const std::optional<QColor> &backgroundColor, const QString &content);
    static void dismiss();

    static QPointer<TopToastWidget> s_entry;
    static QPointer<QTimer> s_timer;
    static std::chrono::milliseconds s_duration;
};

} // namespace velmora::uikit
