/*
 * Reads and creates delivery customers and couriers through the server's HTTP API. A call awaits
 * the client, finds the list or record inside the reply, and turns it into structs through the
 * fromJson functions, which throw on a record without a usable id. The list and create calls catch
 * what is thrown, log it and answer with the Failure that failureOf makes of it; the details call
 * answers with nothing instead. Request bodies are built by plain functions apart from the
 * coroutines, so their trimming, cutting and field order can be checked without a server. The
 * calls share no state with one another.
 */
#include "core/customers/DeliveryRecords.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/customers/CustomerLimits.h"
#include "core/sync/SyncJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDelivery, "velmora.delivery")

namespace {

const QString kNoName = QStringLiteral("—");

// Marks a reply that arrived but has the wrong shape. failureOf recognises this type and reports
// it as unexpected instead of asking failureKindOf.
class BrokenRecord : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A missing key, a null and a value of another type, such as the number 5, all give nothing. An
// empty string is still text and comes back as such.
std::optional<QString> textOrNone(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The id is not converted: the number 17 is refused just like a missing or empty id, and the
// exception ends the reading of the whole reply.
QString requiredId(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        throw BrokenRecord("a record without a text id");
    return id.toString();
}

// toArray() gives an empty array for a value that is no array, so a missing list reads as an empty
// one. Entries that are no objects are dropped without an error: [{…}, 3, null] gives one object.
// Callers that must tell a wrong type from an empty list have to check isArray() first.
QList<QJsonObject> objectsOf(const QJsonValue &value)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : value.toArray())
        if (entry.isObject())
            out << entry.toObject();
    return out;
}

// The reply's "message" as text when the failure came with one, else the
// client's own description of the failure.
Failure failureOf(const std::exception &error)
{
    // The cast finds the derived type only because the callers catch by reference; a copy into
    // std::exception would lose it.
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        // A body that is no object turns into an empty one here, so the message is undefined and
        // the code falls through to the last return.
        const QJsonValue message = api->body().toObject().value(QStringLiteral("message"));
        // An empty or null message matches neither this branch nor the next, so the user gets the
        // friendly text instead of a blank one.
        if (message.isString() && !message.toString().isEmpty())
            return Failure{failureKindOf(error), message.toString()};
        // A message that is no text is still shown. A list or object becomes compact JSON, so
        // ["a","b"] keeps its brackets and quotes; a number or truth value leaves the document
        // null and goes through QVariant, so true becomes "true".
        if (message.isArray() || message.isObject() || message.isDouble() || message.isBool()) {
            const QJsonDocument doc = message.isArray() ? QJsonDocument(message.toArray())
                    : message.isObject()                ? QJsonDocument(message.toObject())
                                                        : QJsonDocument();
            const QString text = doc.isNull()
                    ? message.toVariant().toString()
                    : QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
            return Failure{failureKindOf(error), text};
        }
    }
    // The text is copied into a plain runtime_error, so friendlyMessageOf sees a standard type and
    // not the one private to these functions.
    if (dynamic_cast<const BrokenRecord *>(&error))
        return Failure{FailureKind::unexpected,
                       friendlyMessageOf(std::runtime_error(error.what()))};
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

// The created record: the reply's "data" when it is an object, else the reply.
QJsonObject createdRecord(const QJsonValue &reply)
{
    // Both {"data":{"id":"7"}} and {"id":"7"} lead to the record with id "7". If "data" is there
    // but is no object, the outer object is taken, and requiredId then decides whether it is a
    // record.
    const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
    const QJsonValue record = reply.isObject() && data.isObject() ? data : reply;
    if (!record.isObject())
        throw BrokenRecord("the created record is no object");
    return record.toObject();
}

} // namespace

// Only the id can make this throw. Other fields of a wrong type read as absent, so one odd phone
// number does not cost the customer.
DeliveryCustomer DeliveryCustomer::fromJson(const QJsonObject &json)
{
    DeliveryCustomer customer;
    customer.id = requiredId(json);
    // The dash stands in for a missing or non-text name only; an empty name from the server stays
    // empty.
    customer.fullName = textOrNone(json, QStringLiteral("fullName")).value_or(kNoName);
    customer.companyName = textOrNone(json, QStringLiteral("companyName"));
    customer.phone = textOrNone(json, QStringLiteral("phone"));
    customer.address = textOrNone(json, QStringLiteral("address"));
    customer.addresses = objectsOf(json.value(QStringLiteral("addresses")));
    return customer;
}

// The values are matched to the fields by position. Phone and address have the same type, so
// swapping them here or in the struct would still compile.
PickedCustomer PickedCustomer::of(const DeliveryCustomer &customer)
{
    return PickedCustomer{customer.id, customer.fullName, customer.phone, customer.address,
                          customer.addresses};
}

Courier Courier::fromJson(const QJsonObject &json)
{
    Courier courier;
    courier.id = requiredId(json);
    courier.fullName = textOrNone(json, QStringLiteral("fullName")).value_or(kNoName);
    courier.phone = textOrNone(json, QStringLiteral("phone"));
    courier.vehicleType = textOrNone(json, QStringLiteral("vehicleType"));
    return courier;
}

// The first entry is also what courierBody sends when no vehicle was chosen, so reordering the
// list changes that default.
QStringList courierVehicleTypes()
{
    return {QStringLiteral("motorcycle"), QStringLiteral("car"), QStringLiteral("bike"),
            QStringLiteral("foot")};
}

QCoro::Task<Result<QList<Courier>>> fetchCouriers(ApiClient &api)
{
    try {
        const QJsonValue reply = co_await api.get(QStringLiteral("/couriers"));
        QJsonValue list;
        if (reply.isArray()) {
            list = reply;
        } else if (reply.isObject()) {
            const QJsonObject object = reply.toObject();
            // The presence of "data" decides, not its type: {"data":null,"items":[…]} picks the
            // null and fails the list check below. Only an object with neither key leaves the
            // value undefined and counts as empty.
            list = object.contains(QStringLiteral("data")) ? object.value(QStringLiteral("data"))
                                                           : object.value(QStringLiteral("items"));
            if (list.isUndefined())
                list = QJsonArray();
        } else {
            list = QJsonArray();
        }
        if (!list.isArray())
            throw BrokenRecord("the courier list is no list");
        QList<Courier> couriers;
        // An entry without a text id throws out of the loop, and the couriers read so far are
        // discarded with it.
        for (const QJsonObject &entry : objectsOf(list))
            couriers << Courier::fromJson(entry);
        co_return couriers;
    } catch (const std::exception &error) {
        qCWarning(lcDelivery) << "couriers not read:" << error.what();
        co_return failureOf(error);
    }
}

// Texts are trimmed before they are cut, so leading spaces do not use up the limit. Name and phone
// are written even when empty; whether they are filled in is for the caller to check.
QByteArray courierBody(const NewCourier &courier)
{
    SyncJson body;
    body.text(QStringLiteral("fullName"), courier.fullName.trimmed().left(CustomerLimits::kName))
            .text(QStringLiteral("phone"), courier.phone.trimmed().left(CustomerLimits::kPhone))
            .text(QStringLiteral("vehicleType"),
                  courier.vehicleType.isEmpty() ? courierVehicleTypes().first()
                                                : courier.vehicleType);
    const QString plate = courier.plate.trimmed();
    if (!plate.isEmpty())
        body.text(QStringLiteral("vehiclePlate"), plate);
    return body.bytes();
}

QCoro::Task<Result<Courier>> createCourier(ApiClient &api, NewCourier courier)
{
    try {
        const QJsonValue reply = co_await api.postJsonText(
                QStringLiteral("/couriers"), courierBody(courier), {.idempotent = true});
        // The courier comes from the server's reply, not from the form. A reply without a readable
        // record also ends in the catch below, so a failure does not prove that nothing was
        // created.
        co_return Courier::fromJson(createdRecord(reply));
    } catch (const std::exception &error) {
        qCWarning(lcDelivery) << "courier not created:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<Result<QList<DeliveryCustomer>>> searchDeliveryCustomers(ApiClient &api,
                                                                     QString searchText)
{
    try {
        QUrlQuery query;
        // The cut comes before literalQueryValue, so the limit counts typed characters and cannot
        // split an encoded one.
        const QString search = searchText.trimmed().left(CustomerLimits::kSearch);
        if (!search.isEmpty())
            query.addQueryItem(QStringLiteral("search"), literalQueryValue(search));
        query.addQueryItem(QStringLiteral("limit"), QString::number(kDeliveryCustomerSearchLimit));
        const QJsonValue reply = co_await api.get(QStringLiteral("/customers"), query);
        // Starts as an empty list, so a reply of an unknown shape means no matches and not an
        // error.
        QJsonValue list = QJsonArray();
        if (reply.isArray()) {
            list = reply;
        } else if (reply.isObject()) {
            const QJsonObject object = reply.toObject();
            // Here "items" wins over "data", the reverse of fetchCouriers. {"data":{}} gives no
            // customers, while {"data":[…]} throws.
            if (object.contains(QStringLiteral("items"))) {
                list = object.value(QStringLiteral("items"));
            } else if (object.contains(QStringLiteral("data"))) {
                const QJsonValue data = object.value(QStringLiteral("data"));
                if (!data.isObject())
                    throw BrokenRecord("the customer reply's data is no object");
                if (data.toObject().contains(QStringLiteral("items")))
                    list = data.toObject().value(QStringLiteral("items"));
            }
        }
        if (!list.isArray())
            throw BrokenRecord("the customer list is no list");
        QList<DeliveryCustomer> customers;
        for (const QJsonObject &entry : objectsOf(list))
            customers << DeliveryCustomer::fromJson(entry);
        co_return customers;
    } catch (const std::exception &error) {
        qCWarning(lcDelivery) << "customer search failed:" << error.what();
        co_return failureOf(error);
    }
}

QByteArray deliveryCustomerBody(const NewDeliveryCustomer &customer)
{
    // Trimming first turns a text of spaces only into an empty one, which the checks below then
    // leave out of the body.
    const QString company = customer.companyName.trimmed().left(CustomerLimits::kName);
    const QString address = customer.address.trimmed().left(CustomerLimits::kAddress);
    const QString landmark = customer.landmark.trimmed().left(CustomerLimits::kAddress);
    SyncJson body;
    body.text(QStringLiteral("fullName"), customer.fullName.trimmed().left(CustomerLimits::kName));
    if (!company.isEmpty())
        body.text(QStringLiteral("companyName"), company);
    body.text(QStringLiteral("phone"), customer.phone.trimmed().left(CustomerLimits::kPhone));
    // The address is sent twice, as the plain field and as the one saved entry, which is therefore
    // the default. Address "Main 1" without a landmark gives
    // "addresses":[{"label":"Ev","address":"Main 1","isDefault":true}]. A landmark without an
    // address is not sent.
    if (!address.isEmpty()) {
        body.text(QStringLiteral("address"), address);
        SyncJson saved;
        saved.text(QStringLiteral("label"), QStringLiteral("Ev"))
                .text(QStringLiteral("address"), address);
        if (!landmark.isEmpty())
            saved.text(QStringLiteral("landmark"), landmark);
        saved.boolean(QStringLiteral("isDefault"), true);
        body.list(QStringLiteral("addresses"), SyncJson::List().add(saved));
    }
    return body.bytes();
}

QCoro::Task<Result<DeliveryCustomer>> createDeliveryCustomer(ApiClient &api,
                                                             NewDeliveryCustomer customer)
{
    try {
        const QJsonValue reply = co_await api.postJsonText(
                QStringLiteral("/customers"), deliveryCustomerBody(customer), {.idempotent = true});
        // As with couriers, the customer handed back is the server's version, with the id it
        // assigned.
        co_return DeliveryCustomer::fromJson(createdRecord(reply));
    } catch (const std::exception &error) {
        qCWarning(lcDelivery) << "customer not created:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<std::optional<CustomerDetails>> fetchCustomerDetails(ApiClient &api, QString id)
{
    // An id that gives no path segment ends the call before a request is sent.
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return std::nullopt;
    try {
        const QJsonValue reply = co_await api.get(QStringLiteral("/customers/") + *segment);
        // The same unwrapping as in createdRecord, but a reply that is no object gives nothing
        // here instead of throwing.
        const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
        const QJsonValue record = reply.isObject() && data.isObject() ? data : reply;
        if (!record.isObject())
            co_return std::nullopt;
        const QJsonObject json = record.toObject();
        CustomerDetails details;
        // The pointers lead into details, so one loop applies the same rule to both fields: text
        // is stored, a missing or null value leaves the field unset, and another type gives up the
        // whole result.
        for (const auto &[key, target] : {std::pair{QStringLiteral("phone"), &details.phone},
                                          std::pair{QStringLiteral("address"), &details.address}}) {
            const QJsonValue value = json.value(key);
            if (value.isString())
                *target = value.toString();
            else if (!value.isUndefined() && !value.isNull())
                co_return std::nullopt; // a record of another shape changes nothing
        }
        // An empty list sets the field to an empty list, while a missing one leaves it unset, so
        // the caller can tell "no saved addresses" from "not told".
        if (json.value(QStringLiteral("addresses")).isArray())
            details.addresses = objectsOf(json.value(QStringLiteral("addresses")));
        co_return details;
    } catch (const std::exception &error) {
        qCWarning(lcDelivery) << "customer details not read:" << error.what();
    }
    co_return std::nullopt;
}

} // namespace velmora::pos
