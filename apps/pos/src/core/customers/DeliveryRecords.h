#pragma once

#include "platform/result/Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The delivery screen's server records and the calls of its two pickers. They
// talk to the server only; nothing is stored on the terminal. Each call takes
// the client by reference and the rest by value, so it runs to its end when the
// picker closes meanwhile. A failure's message is the reply's "message" when
// it has one, else the client's own description.

// A customer as the server lists it. "id" is required (a reply holding an
// entry without a text id fails as a whole); "fullName" is "—" when absent.
struct DeliveryCustomer
{
    QString id;
    QString fullName;
    std::optional<QString> companyName;
    std::optional<QString> phone;
    std::optional<QString> address;
    QList<QJsonObject> addresses; // the entries of "addresses" that are objects

    static DeliveryCustomer fromJson(const QJsonObject &json); // throws
};

// What the delivery customer picker answers (the company stays behind).
struct PickedCustomer
{
    QString id;
    QString fullName;
    std::optional<QString> phone;
    std::optional<QString> address;
    QList<QJsonObject> addresses;

    static PickedCustomer of(const DeliveryCustomer &customer);
};

struct Courier
{
    QString id;
    QString fullName;
    std::optional<QString> phone;
    std::optional<QString> vehicleType;

    static Courier fromJson(const QJsonObject &json); // throws
};

struct PickedCourier
{
    QString id;
    QString fullName;
};

// The four vehicles a courier may have, in the order they are offered.
QStringList courierVehicleTypes();

inline constexpr int kDeliveryCustomerSearchLimit = 30;

// GET /couriers: the list itself, or an object's "data" (else "items"); an
// empty list for any other reply. "data" or "items" that is no list fails.
QCoro::Task<velmora::platform::Result<QList<Courier>>>
fetchCouriers(velmora::platform::ApiClient &api);
// POST /couriers with "fullName", "phone", "vehicleType" and, when not blank,
// "vehiclePlate", in this order. Texts trimmed.
struct NewCourier
{
    QString fullName;
    QString phone;
    QString vehicleType;
    QString plate;
};
QByteArray courierBody(const NewCourier &courier);
QCoro::Task<velmora::platform::Result<Courier>> createCourier(velmora::platform::ApiClient &api,
                                                              NewCourier courier);

// GET /customers with "search" (only when the trimmed text is not blank) and
// "limit" 30. The list: an object's "items", else its "data"."items"; a list
// reply itself; else empty. A "data" that is no object, or "items" no list, fails.
QCoro::Task<velmora::platform::Result<QList<DeliveryCustomer>>>
searchDeliveryCustomers(velmora::platform::ApiClient &api, QString searchText);
// POST /customers with "fullName", "companyName" (when not blank), "phone",
// "address" (when not blank) and "addresses" (one saved address "Ev" with the
// landmark when not blank, only when there is an address), in this order.
struct NewDeliveryCustomer
{
    QString fullName;
    QString companyName;
    QString phone;
    QString address;
    QString landmark;
};
QByteArray deliveryCustomerBody(const NewDeliveryCustomer &customer);
QCoro::Task<velmora::platform::Result<DeliveryCustomer>>
createDeliveryCustomer(velmora::platform::ApiClient &api, NewDeliveryCustomer customer);

// GET /customers/{id} (the id as one path segment): the stored phone, address
// and saved addresses. Any failure, a "phone" or "address" that is there and
// no text included, gives nothing.
struct CustomerDetails
{
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QList<QJsonObject>> addresses; // none when the record has no list
};
QCoro::Task<std::optional<CustomerDetails>> fetchCustomerDetails(velmora::platform::ApiClient &api,
                                                                 QString id);

} // namespace velmora::pos
