#pragma once

#include "features/module/FeatureModule.h"

class ExpensesService;
class ReportsService;

// The sales reports at "/reports", opened from the launcher and the selling
// screen's side rail, and the expenses at "/expenses", opened from the launcher.
class ReportsModule final : public FeatureModule
{
public:
    // The reports screen reads through `reports`, the expenses screen through `expenses`.
    ReportsModule(ReportsService &reports, ExpensesService &expenses)
        : m_reports(reports)
        , m_expenses(expenses)
    {
    }
    QString name() const override { return QStringLiteral("reports"); }
    void install(FeatureRegistry &registry) override;

private:
    ReportsService &m_reports;
    ExpensesService &m_expenses;
};
