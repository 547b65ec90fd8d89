#pragma once

#include "uikit/LoadStates.h"

#include "core/reports/ReportRecords.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class DataLabel;
}

class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class ReportsService;

// The server's end-of-day report of one calendar day, opened on today: the
// arrows step a day back or forward (never past today: the dates are
// compared), the calendar picks a day from 1 January two years back to today.
// Reading changes nothing. Only the newest request is shown.
class ZReportPage : public QWidget
{
    Q_OBJECT
public:
    ZReportPage(ReportsService &service, std::function<QDateTime()> now, std::function<void()> back,
                QWidget *parent = nullptr);

    void shiftDay(int days);
    void pickDay(QDate day);
    void reload();
    bool isToday() const;
    QDateTime selected() const { return m_selected; }
    bool loading() const { return m_loading; }
    const std::optional<ZReport> &report() const { return m_report; }

private:
    void show();
    void openPicker();

    ReportsService &m_service;
    std::function<QDateTime()> m_now;
    QDateTime m_selected;
    bool m_loading = false;
    QString m_error;
    std::optional<ZReport> m_report;
    quint64 m_serial = 0;
    QToolButton *m_forward = nullptr;
    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QVBoxLayout *m_sections = nullptr;
};

} // namespace velmora::pos
