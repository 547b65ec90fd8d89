#pragma once

#include "features/dashboard/LauncherServices.h"

namespace velmora::pos {

class LowStockNotifier;

// The launcher's low-stock count, read from the low-stock list holder.
class LowStockLauncherCount final : public LowStockListInterface
{
    Q_OBJECT
public:
    explicit LowStockLauncherCount(LowStockNotifier &holder, QObject *parent = nullptr);
    int count() const override;

private:
    LowStockNotifier &m_holder;
};

} // namespace velmora::pos
