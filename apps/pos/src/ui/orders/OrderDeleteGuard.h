#pragma once

#include <QString>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}

class QWidget;

namespace velmora::pos {

struct AuthState;

// The texts of the refusal dialog.
namespace OrderDeleteRefusal {
QString title();
QString message();
QString acknowledge();
} // namespace OrderDeleteRefusal

// Shows the refusal dialog (lock icon and title, the message, one button)
// over the window of `context`; a tap beside it closes it too. `closed` runs
// once it has been closed, while `context` lives.
velmora::uikit::AppDialog *showOrderDeleteRefusal(QWidget *context,
                                                  std::function<void()> closed = {});

// Asks the guard before an order line is deleted or an order voided. Allowed:
// `answer(true)` at once. Refused: the refusal dialog is shown and
// `answer(false)` runs once it has been closed (never when `context` went
// away first).
void ensureOrderDeleteAllowed(QWidget *context, bool lockOn, const AuthState &auth,
                              std::function<void(bool)> answer);

} // namespace velmora::pos
