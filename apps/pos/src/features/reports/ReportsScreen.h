#pragma once

#include "uikit/LoadStates.h"

#include "core/reports/ReportPeriod.h"
#include "core/reports/ReportPrintRun.h"
#include "core/reports/ReportsService.h"

#include <QCoroTask>

#include <QJsonArray>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class PullToReload;
}
namespace velmora::uikit {
class DataLabel;
}

class QStackedWidget;
class QVBoxLayout;
class QAbstractButton;

namespace velmora::pos {

class HardwareConfigService;
class SettingsService;

// What the reports screen works with and its ways out.
struct ReportsSources
{
    ReportsService &service;
    SettingsService &settings;
    std::function<QDateTime()> now;
    // Whether the signed-in role sees profit and the risky operations.
    std::function<bool()> seesProfit;
    std::function<void()> back;
    ReportPrintSources print;
};

// The sales report of a period ("/reports"): today, this week, this month or
// chosen days, narrowed to the report-day hours; totals, profit (owners
// only), best sellers, payments, staff, and the entries to the Z-report and
// the risky operations, which open over it and come back to it. Only the
// newest load is shown; an older one answering later is dropped.
class ReportsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsScreen(ReportsSources sources, QWidget *parent = nullptr);

    void applyRange(ReportRange range);
    void applyCustomDays(QDate first, QDate last);
    void reload();
    void pickCustomRange();
    void openReportSettings();
    void openPrintDialog();
    void openZReport();
    void openRiskyOperations();

    const ReportPeriod &period() const { return m_period; }
    QString rangeLabel() const;
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    const std::optional<ReportBundle> &bundle() const { return m_bundle; }

private:
    QWidget *buildTopBar();
    QWidget *buildRangeBar();
    void showState();
    void showBundle();
    void showSubPage(QWidget *page);
    void closeSubPage();
    ReportHours storedHours() const;

    ReportsSources m_sources;
    ReportPeriod m_period;
    bool m_loading = false;
    QString m_error;
    std::optional<ReportBundle> m_bundle;
    quint64 m_loadSerial = 0;

    QStackedWidget *m_screens = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_subPage = nullptr;
    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_failedText = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_sectionsHost = nullptr;
    velmora::uikit::DataLabel *m_label = nullptr;
    QList<QAbstractButton *> m_chips;
};

} // namespace velmora::pos
