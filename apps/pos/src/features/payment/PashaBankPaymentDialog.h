#pragma once

#include "core/payments/PashaBankPayment.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The online bank payment's waiting dialog over the window of `context`:
// starts the payment, opens the bank's page in the browser and waits for the
// outcome. `done` gets the result, or none when the dialog went away unanswered.
void showPashaBankPaymentDialog(QWidget *context, QString orderId, QString orderNumber,
                                QString tenantId, double amount,
                                std::function<void(std::optional<PashaBankResult>)> done);
