#pragma once

#include <QString>
#include <QVariant>

#include "platform/storage/PreferenceKeys.h"

#include <optional>

namespace velmora::platform {

// The small preference store for values that are not secret (theme, window
// mode, scale factors, caches); the operating system's own store through
// QSettings. It is not mirrored into the device-config backup file. Nothing
// else touches QSettings, and every key it stores is a constant of
// PreferenceKeys.h: installed terminals hold these names, so they never change.
class PreferenceStore
{
public:
    // The keys are in PreferenceKeys.h.
    static bool contains(const QString &key);
    static QVariant value(const QString &key, const QVariant &fallback = {});
    static std::optional<QString> text(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    // Writes and reports whether the store took it (setValue does not tell).
    [[nodiscard]] static bool write(const QString &key, const QVariant &value);
    // Whether the store can be read at all.
    static bool readable();
};

} // namespace velmora::platform
