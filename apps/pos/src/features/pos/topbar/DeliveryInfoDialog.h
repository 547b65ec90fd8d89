#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::pos {

// What the delivery-address dialog gives back, both trimmed.
struct DeliveryInfo
{
    QString address;
    QString phone;
};

// Opens the delivery-address dialog for the channel `channelName`, prefilled
// with the address and phone given (absent: an empty field), over the window
// of `context`; `done` gets the confirmed values, or none when it was closed
// without confirming.
void showDeliveryInfoDialog(QWidget *context, const QString &channelName,
                            const std::optional<QString> &address,
                            const std::optional<QString> &phone,
                            std::function<void(std::optional<DeliveryInfo>)> done);

} // namespace velmora::pos
