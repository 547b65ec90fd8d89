/*
 * Takes one report print from fetching to paper. An A4 job first tries the server's HTML page and
 * is done once that is saved; a failed, blank or unsaved page falls through to the text path that
 * thermal jobs also use. There the chosen sections are fetched one after another, the text file is
 * written, and the A4 file is opened or the thermal content sent. The first failed fetch there, or
 * a failed write of the text, ends the run.
 */
#include "core/reports/ReportPrintRun.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ReportPrint.h"
#include "core/reports/ReportsService.h"
#include "platform/i18n/keys/flow.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcReportPrint, "velmora.reports.print")

namespace {

// Writes the text whole, readable by the owner only; false when it failed.
bool writeReportFile(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and renames it on commit. Leaving early drops the
    // temporary file, and an older report under the same name stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the text goes in, so the narrowing does not come after the content.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text.toUtf8()) < 0)
        return false;
    return file.commit();
}

// The name is exact to the minute, so a second print of the same kind within that minute replaces
// the first file.
QString reportFilePath(const QString &folder, const QString &prefix, const QDateTime &now,
                       const QString &suffix)
{
    return QDir(folder).filePath(prefix + now.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + suffix);
}

} // namespace

// The sources and the job are taken by value because the coroutine needs them after it suspends.
// The service is only referenced and must outlive the task.
QCoro::Task<ReportPrintOutcome> runReportPrint(ReportsService &service, ReportPrintSources sources,
                                               ReportPrintJob job)
{
    const QString folder = sources.folder ? sources.folder() : QString();
    // The result is not read; a folder that cannot be made shows up as a failed write further
    // down.
    QDir().mkpath(folder);
    if (job.format == ReportPrintFormat::a4) {
        const Result<QString> page = co_await service.printHtml(job.start, job.end);
        // A blank page counts as no page, like a failed fetch, and leads to the text version.
        if (page && !page.value().trimmed().isEmpty()) {
            const QString path = reportFilePath(folder, QStringLiteral("hesabat-a4-"), job.now,
                                                QStringLiteral(".html"));
            if (writeReportFile(path,
                                withReportNote(withReportPagePolicy(page.value()), job.note))) {
                if (sources.open && sources.open(path))
                    co_return ReportPrintOutcome{
                            true, true,
                            QStringLiteral(
                                    "📄 A4 hesabatı brauzerdə açıldı — çap dialoqu hazırdır")};
                // No browser took the page: it is saved, and where is what helps.
                co_return ReportPrintOutcome{
                        true, true, t(tr::flowReportsSavedPrefix) + QStringLiteral(": ") + path};
            }
            qCWarning(lcReportPrint) << "the A4 page could not be saved; the text stands in";
        }
    }

    // Sections that were not chosen stay empty here, which is how the builders know to skip them.
    ReportPrintInput input{.note = job.note, .periodLabel = job.periodLabel, .now = job.now};
    const auto failed = [](const Failure &failure) {
        return ReportPrintOutcome{false, false,
                                  t(tr::flowReportsPrintErrorPrefix) + QStringLiteral(": ")
                                          + failure.message};
    };
    // Each fetch is awaited before the next begins, so a failure stops the later requests and no
    // partial report is written.
    if (job.summary) {
        const Result<DashboardSummary> summary = co_await service.dashboard(job.start, job.end);
        if (!summary)
            co_return failed(summary.failure());
        input.summary = summary.value();
    }
    if (job.topProducts) {
        const Result<QList<TopProduct>> top = co_await service.topProducts(job.start, job.end);
        if (!top)
            co_return failed(top.failure());
        input.topProducts = top.value();
    }
    if (job.payments) {
        const Result<QList<PaymentBreakdown>> payments =
                co_await service.paymentBreakdown(job.start, job.end);
        if (!payments)
            co_return failed(payments.failure());
        input.payments = payments.value();
    }
    if (job.zReport) {
        // Asks for the calendar day of the print, whatever period the other sections cover.
        const Result<ZReport> z = co_await service.zReport(job.now.date());
        if (!z)
            co_return failed(z.failure());
        input.zReport = z.value();
    }

    const bool thermal = job.format == ReportPrintFormat::thermal;
    const QString path = reportFilePath(
            folder, thermal ? QStringLiteral("hesabat-thermal-") : QStringLiteral("hesabat-a4-"),
            job.now, QStringLiteral(".txt"));
    if (!writeReportFile(path, thermal ? buildThermalText(input) : buildA4Text(input)))
        co_return failed(Failure{FailureKind::unexpected, path});

    if (!thermal) {
        if (sources.open)
            sources.open(path);
        co_return ReportPrintOutcome{true, true,
                                     t(tr::flowReportsSavedPrefix) + QStringLiteral(": ") + path};
    }
    const auto [targets, paperWidth] =
            sources.thermalTarget ? sources.thermalTarget() : std::pair<QString, int>{{}, 80};
    // The text copy is already saved by now, so the outcome closes with a failure message instead
    // of staying open.
    if (targets.trimmed().isEmpty())
        co_return ReportPrintOutcome{
                true, false,
                QStringLiteral("Termal printer təyin olunmayıb (Çap Mərkəzi → Hesabatlar).")};
    bool printed = false;
    // A throwing sender, a missing one and one that returns false all leave printed false and end
    // in the same message; only the exception is logged.
    try {
        if (sources.send)
            printed = co_await sources.send(
                    targets.trimmed(), buildReportContent(input, job.restaurantName), paperWidth);
    } catch (const std::exception &error) {
        qCWarning(lcReportPrint) << "report print failed:" << error.what();
    }
    if (!printed)
        co_return ReportPrintOutcome{
                true, false, QStringLiteral("Termal printerə çap alınmadı — printeri yoxlayın.")};
    co_return ReportPrintOutcome{true, true,
                                 QStringLiteral("🧾 Hesabat termal printerə göndərildi")};
}

} // namespace velmora::pos
