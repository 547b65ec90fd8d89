#include "core/hardware/drawer/CashDrawerService.h"

#include "core/app/TerminalServices.h"

CashDrawerService &CashDrawerService::instance()
{
    return TerminalServices::current().cashDrawer();
}

void CashDrawerService::configure(const CashDrawerConfig &config)
{
    m_config = config;
}

std::optional<CashDrawerConfig> CashDrawerService::config() const
{
    return m_config;
}

QCoro::Task<bool> CashDrawerService::open()
{
    co_return false;
}
