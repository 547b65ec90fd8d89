#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The stop list's records as the server lists them, read strictly: one entry
// that cannot be read fails the whole list.
namespace velmora::kds::stoplist {

// A list answer that cannot be read (its message is what the cook sees).
class StopListFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A product and its stop limit (null: none; 0 means stopped).
struct StopProduct
{
    QString id;
    QString name;
    std::optional<QString> categoryName;
    std::optional<QString> kitchenName;
    std::optional<qint64> stopLimit;

    // Throws StopListFormatError. A fractional limit is cut to a whole number.
    static StopProduct fromJson(const QJsonObject &json);
    StopProduct copyWith(std::optional<qint64> limit) const;

    friend bool operator==(const StopProduct &, const StopProduct &) = default;
};

// A choice of the category or the kitchen filter.
struct Category
{
    QString id;
    QString name;
    static Category fromJson(const QJsonObject &json);
    friend bool operator==(const Category &, const Category &) = default;
};

struct Kitchen
{
    QString id;
    QString name;
    static Kitchen fromJson(const QJsonObject &json);
    friend bool operator==(const Kitchen &, const Kitchen &) = default;
};

// The entries of a list answer: an array itself, or an object's "data" (or,
// when that is missing or null, its "items"); anything else is empty. A
// "data" or "items" that is present but no array throws. Entries that are no
// objects are skipped.
QList<QJsonObject> listEntriesOf(const QJsonValue &answer);

template<typename T>
QList<T> readList(const QJsonValue &answer)
{
    QList<T> read;
    for (const QJsonObject &entry : listEntriesOf(answer))
        read.append(T::fromJson(entry));
    return read;
}

// What a cook typed in a limit field.
struct LimitInput
{
    enum class Kind { value, clear, outOfRange };
    Kind kind = Kind::clear;
    qint64 value = 0;

    // Trimmed: empty or anything but an optional sign and decimal digits
    // clears the limit; a whole number outside 32 bits is out of range.
    static LimitInput parse(const QString &text);
};

// A limit as its field shows it: the number, or empty for none.
QString limitText(std::optional<qint64> limit);

} // namespace velmora::kds::stoplist
