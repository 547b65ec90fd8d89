#include "PashaBankPaymentDialog.h"

// Placeholder until the online bank payment lands: it never succeeds.
void showPashaBankPaymentDialog(QWidget *, QString, QString, QString, double,
                                std::function<void(std::optional<PashaBankResult>)> done)
{
    if (done)
        done(PashaBankResult::failed(std::nullopt));
}
