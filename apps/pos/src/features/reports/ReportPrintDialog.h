#pragma once

#include "core/reports/ReportPrintRun.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace velmora::pos {

class ReportsService;
class SettingsService;

struct ReportPrintDialogInput
{
    ReportsService &service;
    SettingsService &settings;
    ReportPrintSources print;
    std::function<QDateTime()> now;
    QDateTime start;
    QDateTime end;
    QString periodLabel;
};

// The report's print dialog: the format (thermal or A4), the sections, the
// note (starting from the stored one, never written back) and the period.
// One print at a time: both buttons are off while it runs. A finished print
// closes the dialog with its toast; a failed fetch or file write keeps it open.
class ReportPrintDialog : public QWidget
{
    Q_OBJECT
public:
    ReportPrintDialog(velmora::uikit::AppDialog &dialog, ReportPrintDialogInput input);

    void chooseFormat(ReportPrintFormat format);
    void print();
    bool busy() const { return m_busy; }
    ReportPrintFormat format() const { return m_format; }

private:
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    ReportPrintDialogInput m_input;
    ReportPrintFormat m_format = ReportPrintFormat::thermal;
    bool m_busy = false;
    QPushButton *m_a4 = nullptr;
    QPushButton *m_thermal = nullptr;
    QCheckBox *m_summary = nullptr;
    QCheckBox *m_top = nullptr;
    QCheckBox *m_payments = nullptr;
    QCheckBox *m_zReport = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace velmora::pos
