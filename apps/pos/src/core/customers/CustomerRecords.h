#pragma once

#include "core/database/tables/Customers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::pos {

// The server's customer records as the customer picker stores them.

// The records of a GET /customers reply: "data"."items", else "data" when it
// is a list, else "items"; a reply that is a list is the list. None of these
// (a text, an object without a list) is a reply of another shape: nullopt.
std::optional<QJsonArray> customerRecordsOf(const QJsonValue &reply);

// One record as a customers row of `tenantId`, every column but birth_date
// given (a missing key clears its column), so writing it over a stored row
// lets the server's copy win while the birth date stays. Texts are cut to the
// forms' limits. Unreadable (the reason in `problem`): an entry that is no
// object, an "id" or "fullName" that is missing, empty or no text, or a
// "phone", "email", "address" or "notes" that is there and no text.
struct CustomerRecordRead
{
    std::optional<CustomersCompanion> row;
    QString id; // as far as it could be read, for the log
    QString problem;
};
CustomerRecordRead customerRowOfRecord(const QJsonValue &record, const QString &tenantId);

// Lenient numbers of a record: null or missing 0; a number as it is (an
// integer truncated); anything else read as text, 0 when it does not parse.
double recordReal(const QJsonValue &value);
qint64 recordWhole(const QJsonValue &value);

} // namespace velmora::pos
