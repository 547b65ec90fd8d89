#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::pos {

// The bar's two questions. Each answers once, while `context` lives: true
// only for the confirming button; the other button and a tap outside answer
// false.

// "New order": the current cart will be cleared.
void askToClearCart(QWidget *context, std::function<void(bool)> done);

// Signing out as `userName` ("user" in the current language when none); with
// `dropsCartLines`, the cart's lines not sent yet go with it.
void askToSignOut(QWidget *context, const std::optional<QString> &userName, bool dropsCartLines,
                  std::function<void(bool)> done);

} // namespace velmora::pos
