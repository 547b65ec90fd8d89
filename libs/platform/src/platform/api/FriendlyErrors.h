#pragma once

#include "platform/i18n/Translations.h"
#include "platform/result/Result.h"

#include <QString>

#include <exception>
#include <optional>

namespace velmora::platform {

enum class FriendlyTone { warning, info, danger, neutral };

// The symbol a failure panel shows; the view draws it.
enum class FriendlyIcon {
    errorCircle,
    clock,
    padlock,
    circularArrow,
    wifiOff,
    inboxTray,
    cloudOff
};

// A failure described for a screen.
struct FriendlyError
{
    FriendlyIcon icon;
    QString title;
    QString message; // may be empty
    FriendlyTone tone;
    bool retry;
};

// One line for toasts and dialogs, in the language chosen now.
QString friendlyApiError(const std::exception &error,
                         const std::optional<QString> &fallback = std::nullopt);

// A panel description in the language of `t`.
FriendlyError describeError(const std::exception &error, const Translations &t);

// The message the HTTP client attached to a failed call, else friendlyApiError.
QString friendlyMessageOf(const std::exception &error);

// The kind of a failed call: `refused` for an answer 400-499, `unreachable` for
// any other failure of the HTTP client, `unexpected` for anything else.
FailureKind failureKindOf(const std::exception &error);

} // namespace velmora::platform
