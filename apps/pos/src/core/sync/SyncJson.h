#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// Writes the JSON text of a sync payload with its members in the order they are
// added, as the server reads them, and every amount as a floating-point number
// (2 is written 2.0; QJsonDocument would write 2). Payload builders use it for
// every entry they queue:
//
//     SyncJson payload;
//     payload.text("orderType", "DINE_IN").nullableText("tableId", tableId)
//            .integer("guestCount", 2).amount("totalAmount", 12.5)
//            .list("items", SyncJson::List().add(line));
//     sync.enqueueIn(session, orderId, SyncEntity::order, SyncOperation::create, payload);
//
// Adding a key twice writes it twice: a builder adds each key once.
class SyncJson
{
public:
    // A JSON list of objects, in the order added.
    class List
    {
    public:
        List &add(const SyncJson &object);
        bool isEmpty() const { return m_items.isEmpty(); }
        QByteArray bytes() const;

    private:
        QByteArray m_items;
    };

    SyncJson &text(const QString &key, const QString &value);
    // The text, or null when there is none.
    SyncJson &nullableText(const QString &key, const std::optional<QString> &value);
    // A floating-point number: always with a fraction or an exponent. A value
    // that is not finite has no JSON form and is written null.
    SyncJson &amount(const QString &key, double value);
    SyncJson &integer(const QString &key, qint64 value);
    // A number its caller wrote exactly (a quantity from its thousandths); it
    // must be a JSON number.
    SyncJson &number(const QString &key, const QByteArray &jsonNumber);
    SyncJson &boolean(const QString &key, bool value);
    SyncJson &null(const QString &key);
    SyncJson &object(const QString &key, const SyncJson &value);
    SyncJson &list(const QString &key, const List &value);
    // A JSON list of texts, in the given order.
    SyncJson &texts(const QString &key, const QStringList &values);

    bool isEmpty() const { return m_members.isEmpty(); }
    // The object's text, UTF-8: {"orderType":"DINE_IN","totalAmount":12.0}.
    QByteArray bytes() const;

    // The pieces, for writers of other sync texts (the push body).
    static QByteArray quoted(const QString &text);
    static QByteArray amountText(double value);

private:
    SyncJson &member(const QString &key, const QByteArray &valueText);
    QByteArray m_members;
};

} // namespace velmora::pos
