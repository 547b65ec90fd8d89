#include "DeliveryInfoDialog.h"

void showDeliveryInfoDialog(QWidget *, const QString &, const std::optional<QString> &,
                            const std::optional<QString> &,
                            std::function<void(std::optional<DeliveryInfo>)> done)
{
    if (done)
        done(std::nullopt);
}
