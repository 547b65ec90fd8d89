#pragma once

#include "WaiterOrderPrinter.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velmora::pos {

// An order number as the server or the realtime side gives it, as text: none,
// and after trimming the empty text, "null" and "0", give the empty text; one
// leading "#" is dropped.
QString normalizeOrderNumber(const QJsonValue &value);

// What a waiter ticket prints about its order: the caller's values, filled in
// from the server's copy of the order where it has them.
struct WaiterOrderDetails
{
    std::optional<QString> orderType;
    std::optional<QString> note;
    QString reference;
    std::optional<QString> waiterName;
    std::optional<QString> tableLabel;
    QList<WaiterTicketLine> lines; // the server's lines; empty: the caller's print

    // Takes the server's answer to GET "/orders/{id}" (its "data" when that is
    // present and not null, else the body itself): order type, note without
    // its delivery-platform tag, the number when there is no reference yet,
    // the waiter when there is none yet, the table's label, and, with
    // `readItems`, the lines. Reads in that order and throws
    // WaiterOrderUnreadable at the first value of a wrong type; what it took
    // before stays. The lines are taken whole or not at all.
    void takeServerOrder(const QJsonValue &body, bool readItems);
};

class WaiterOrderUnreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmora::pos
