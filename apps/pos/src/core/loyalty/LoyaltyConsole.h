#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora::pos {

// The loyalty page of the web console, where the programme is changed: the
// build setting VELMORA_LOYALTY_CONSOLE_URL, or the environment variable of the
// same name when set. Only an https address with a host is given; anything
// else (or nothing configured) gives none, so the terminal never hands the
// browser an address of another kind.
std::optional<QUrl> loyaltyConsoleUrl();
// The same rule over a given text (tests).
std::optional<QUrl> loyaltyConsoleUrlFrom(const QString &configured);

} // namespace velmora::pos
