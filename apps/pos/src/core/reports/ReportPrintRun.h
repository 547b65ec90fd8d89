#pragma once

#include <QCoroTask>

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <functional>
#include <utility>

namespace velmora::pos {

class ReportsService;

// What a report print reaches outside the reports: the thermal target and
// paper, the printer road, the opener of saved files and their folder.
struct ReportPrintSources
{
    // The reports printer's targets (else the main printer's) and the paper
    // width in millimetres; read once per print.
    std::function<std::pair<QString, int>()> thermalTarget;
    // True when every target printed.
    std::function<QCoro::Task<bool>(QString targets, QJsonArray content, int paperWidth)> send;
    // Opens a saved file in its default program; true when that program started.
    std::function<bool(const QString &path)> open;
    // The folder the files are written to.
    std::function<QString()> folder;
};

enum class ReportPrintFormat { thermal, a4 };

struct ReportPrintJob
{
    ReportPrintFormat format = ReportPrintFormat::thermal;
    bool summary = true;
    bool topProducts = true;
    bool payments = true;
    bool zReport = false;
    QString note;
    QString restaurantName;
    QString periodLabel;
    QDateTime start;
    QDateTime end;
    QDateTime now;
};

// How a print ended: closed with a toast of success or failure, or left open
// (a fetch or a file write failed) with an error toast.
struct ReportPrintOutcome
{
    bool close = true;
    bool success = true;
    QString message;
};

// One print. A4 first asks the server's page: saved with a
// Content-Security-Policy first in its head and the note after its rule,
// then opened; without a page, the A4 plain text is saved and opened. Thermal
// fetches the chosen sections, keeps the 32-column text copy and prints the
// content to the thermal target. Files are written whole (QSaveFile), for the
// owner only, named by the minute ("hesabat-thermal-2024-03-06-1435.txt").
QCoro::Task<ReportPrintOutcome> runReportPrint(ReportsService &service, ReportPrintSources sources,
                                               ReportPrintJob job);

} // namespace velmora::pos
