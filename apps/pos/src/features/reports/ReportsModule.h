#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

class ExpensesService;
class HardwareConfigService;
class ReportsService;

// The sales reports at "/reports", opened from the launcher and the selling
// screen's side rail, and the expenses at "/expenses", opened from the launcher.
class ReportsModule final : public FeatureModule
{
public:
    // The reports screen reads through `reports` and prints to the reports
    // printer `hardware` names; the expenses screen reads through `expenses`.
    ReportsModule(ReportsService &reports, ExpensesService &expenses,
                  std::function<HardwareConfigService &()> hardware)
        : m_reports(reports)
        , m_expenses(expenses)
        , m_hardware(std::move(hardware))
    {
    }
    QString name() const override { return QStringLiteral("reports"); }
    void install(FeatureRegistry &registry) override;

private:
    ReportsService &m_reports;
    ExpensesService &m_expenses;
    std::function<HardwareConfigService &()> m_hardware;
};
