/*
 * Copies the settings record and converts it to and from stored text. Copying, key listing, saving
 * and loading each expand the VELMORA_RESTAURANT_SETTINGS_FIELDS list with their own macro, so a
 * field added there joins all four. Saving picks a storedOf overload by the field's C++ type,
 * while loading picks a reader by the field's kind, gathers the results in a
 * RestaurantSettingsChanges and applies them through copyWith.
 */
#include "orders/RestaurantSettings.h"

#include <QHash>
#include <QLocale>

namespace velmora::orders {

RestaurantSettings RestaurantSettings::copyWith(const RestaurantSettingsChanges &changes) const
{
    RestaurantSettings next = *this;
// The condition tests whether a change is present, not what it holds, so a given false or 0 still
// replaces the field.
#define VELMORA_RS_COPY(kind, field, key, def) \
    if (changes.field) \
        next.field = *changes.field;
    VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_COPY)
#undef VELMORA_RS_COPY
    if (changes.clearLogo)
        next.receiptLogoBase64.reset();
    return next;
}

const QStringList &RestaurantSettings::storageKeys()
{
    static const QStringList keys = {
#define VELMORA_RS_KEY(kind, field, key, def) QStringLiteral(key),
            VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_KEY)
#undef VELMORA_RS_KEY
    };
    return keys;
}

QString RestaurantSettings::realToStored(double value)
{
    // A whole number comes out without a decimal point: 18.0 gives "18" and is stored as "18.0".
    // Any character other than a digit or minus blocks the suffix, so "12.5", "1e+20" and "nan"
    // stay as they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool plainWhole = !text.isEmpty();
    for (const QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char('-'))
            plainWhole = false;
    }
    if (plainWhole)
        text += QLatin1String(".0");
    return text;
}

namespace {
QString storedOf(const QString &value)
{
    return value;
}
QString storedOf(const std::optional<QString> &value)
{
    // None and the empty text are stored alike; readOptText then gives the empty text back, not
    // none.
    return value.value_or(QString());
}
QString storedOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString storedOf(double value)
{
    return RestaurantSettings::realToStored(value);
}
QString storedOf(qint64 value)
{
    return QString::number(value);
}

// How a stored key is read back, by kind. Each reader returns the value to put
// into the record, or none to keep the record's current value.
std::optional<QString> readTextKeep(const std::optional<QString> &stored, const QString &)
{
    return stored; // absent: keep the current value (the default at start)
}

std::optional<QString> readText(const std::optional<QString> &stored, const QString &fallback)
{
    return stored ? *stored : fallback;
}

std::optional<QString> readOptText(const std::optional<QString> &stored,
                                   const std::optional<QString> &)
{
    return stored; // also the empty text; absent leaves it none
}

std::optional<bool> readBool(const std::optional<QString> &stored, bool fallback)
{
    // Exactly "true" is true; any other stored text is false, whatever the default.
    return stored ? *stored == QLatin1String("true") : fallback;
}

std::optional<double> readReal(const std::optional<QString> &stored, double)
{
    if (!stored)
        return std::nullopt;
    bool ok = false;
    const double value = stored->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt; // unreadable: keep the current value
}

// Unreadable text gives the default here, whereas readReal keeps the current value: "6.5" under
// settings_eod_hour is not a whole number, so the hour becomes 4.
std::optional<qint64> readWhole(const std::optional<QString> &stored, qint64 fallback)
{
    if (!stored)
        return fallback;
    bool ok = false;
    const qint64 value = stored->trimmed().toLongLong(&ok, 10);
    return ok ? value : fallback; // no range check: readers clamp for themselves
}
} // namespace

QList<QPair<QString, QString>> RestaurantSettings::toStoredValues() const
{
    QList<QPair<QString, QString>> values;
    values.reserve(57);
#define VELMORA_RS_STORE(kind, field, key, def) \
    values.append({QStringLiteral(key), storedOf(field)});
    VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_STORE)
#undef VELMORA_RS_STORE
    return values;
}

RestaurantSettings RestaurantSettings::withStoredValues(const QHash<QString, QString> &stored) const
{
    const auto lookup = [&stored](const QString &key) -> std::optional<QString> {
        const auto found = stored.constFind(key);
        return found == stored.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    RestaurantSettingsChanges changes;
// The kind selects the reader by name, so a Bool field calls readBool with RsBool(def). Only an
// empty result skips the field; a stored "false" is still applied.
#define VELMORA_RS_LOAD(kind, field, key, def) \
    if (const auto value = read##kind(lookup(QStringLiteral(key)), Rs##kind(def))) \
        changes.field = *value;
    VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_LOAD)
#undef VELMORA_RS_LOAD
    return copyWith(changes);
}

} // namespace velmora::orders
