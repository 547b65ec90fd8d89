/*
 * Turns the JSON of a customer reply into rows for the customers table. First the list is found in
 * one of the accepted reply shapes, then each entry is read on its own into a row or a problem
 * text. Identity and text columns are strict, and a wrong kind refuses the record. Numbers and the
 * visit time are lenient and fall back to 0 or to no value.
 */
#include "core/customers/CustomerRecords.h"

#include "core/customers/CustomerLimits.h"

#include <QDateTime>

#include <cmath>

namespace velmora::pos {

namespace {

QString recordText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // 17 significant digits are enough to tell any two doubles apart; a whole number such as 42
    // still reads "42".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing key, an array and an object all give an empty text, which the number readers
    // then turn into 0.
    return {};
}

// A text column: nullopt for a missing or null key; a problem for another kind.
bool optionalColumnText(const QJsonObject &record, const QString &key, int limit,
                        std::optional<QString> &out, QString &problem)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString()) {
        problem = QStringLiteral("\"%1\" is not a text").arg(key);
        return false;
    }
    // A long text is cut, not refused; an empty one stays an empty text and does not become
    // nullopt.
    out = value.toString().left(limit);
    return true;
}

std::optional<QDateTime> recordTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // A second try for a text the format with milliseconds does not accept. One that fits neither
    // gives nullopt, so a bad time clears the column without costing the record.
    if (!time.isValid())
        time = QDateTime::fromString(value.toString(), Qt::ISODate);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

} // namespace

std::optional<QJsonArray> customerRecordsOf(const QJsonValue &reply)
{
    if (reply.isArray())
        return reply.toArray();
    if (!reply.isObject())
        return std::nullopt;
    const QJsonObject object = reply.toObject();
    const QJsonValue data = object.value(QStringLiteral("data"));
    // The nested list is tried first. When "data" is an object without an "items" list, the checks
    // below go on to the top-level "items".
    if (data.isObject() && data.toObject().value(QStringLiteral("items")).isArray())
        return data.toObject().value(QStringLiteral("items")).toArray();
    if (data.isArray())
        return data.toArray();
    if (object.value(QStringLiteral("items")).isArray())
        return object.value(QStringLiteral("items")).toArray();
    return std::nullopt;
}

double recordReal(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0.0;
    bool ok = false;
    const double parsed = recordText(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

// Numbers are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. A text must be a whole number:
// "12" gives 12, but "3.9" does not parse and gives 0.
qint64 recordWhole(const QJsonValue &value)
{
    if (value.isDouble()) {
        // The range is checked before the cast because converting a double that does not fit into
        // qint64 is undefined.
        const double number = std::trunc(value.toDouble());
        // Beyond what a count of visits can be: read as nothing.
        return std::isfinite(number) && std::abs(number) < 9.0e15 ? qint64(number) : 0;
    }
    bool ok = false;
    const qint64 parsed = recordText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

CustomerRecordRead customerRowOfRecord(const QJsonValue &entry, const QString &tenantId)
{
    CustomerRecordRead read;
    if (!entry.isObject()) {
        read.problem = QStringLiteral("not an object");
        return read;
    }
    const QJsonObject record = entry.toObject();
    const QJsonValue id = record.value(QStringLiteral("id"));
    // Filled before the id is checked, so the log can name a refused record: a numeric id 42 is
    // refused but still shown as "42".
    read.id = recordText(id);
    if (!id.isString() || id.toString().isEmpty()) {
        read.problem = QStringLiteral("\"id\" is missing or not a text");
        return read;
    }
    const QJsonValue fullName = record.value(QStringLiteral("fullName"));
    if (!fullName.isString() || fullName.toString().isEmpty()) {
        read.problem = QStringLiteral("\"fullName\" is missing or not a text");
        return read;
    }
    std::optional<QString> phone, email, address, notes;
    // The chain stops at the first column of a wrong kind, so the problem names that one, and the
    // row stays unset.
    if (!optionalColumnText(record, QStringLiteral("phone"), CustomerLimits::kPhone, phone,
                            read.problem)
        || !optionalColumnText(record, QStringLiteral("email"), CustomerLimits::kEmail, email,
                               read.problem)
        || !optionalColumnText(record, QStringLiteral("address"), CustomerLimits::kAddress, address,
                               read.problem)
        || !optionalColumnText(record, QStringLiteral("notes"), CustomerLimits::kNote, notes,
                               read.problem))
        return read;

    CustomersCompanion row;
    row.id = id.toString();
    // The tenant is the caller's; nothing in the record can change it.
    row.tenantId = tenantId;
    row.fullName = fullName.toString().left(CustomerLimits::kName);
    row.phone = phone;
    row.email = email;
    row.address = address;
    row.notes = notes;
    row.loyaltyPoints = recordReal(record.value(QStringLiteral("loyaltyPoints")));
    row.totalSpent = recordReal(record.value(QStringLiteral("totalSpent")));
    row.visitsCount = recordWhole(record.value(QStringLiteral("visitsCount")));
    row.lastVisitAt = recordTime(record.value(QStringLiteral("lastVisitAt")));
    // What the server sent counts as synced, also when it is written over a row that was still
    // waiting.
    row.isSynced = true;
    read.row = row;
    return read;
}

} // namespace velmora::pos
