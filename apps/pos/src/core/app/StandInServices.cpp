/*
 * Forwards the printer settings to the real printer service and loads the journal, while the
 * drawer settings only reach the log.
 */
#include "core/app/StandInServices.h"

#include "printing/PrintJournal.h"
#include "printing/ThermalPrinterService.h"

#include <QLoggingCategory>

using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStandIns, "velmora.neighbours")

void PlainPeripherals::configurePrinter(const PrinterConfig &config)
{
    m_printer.configure(config);
}

void PlainPeripherals::configureDrawer(const CashDrawerConfig &config)
{
    qCInfo(lcStandIns) << "drawer"
                       << (config.type == CashDrawerType::serial ? "serial" : "printer");
}

QCoro::Task<> PlainPeripherals::loadPrintJournal()
{
    // A load that fails with a std::exception ends here as a log line, so whoever awaits the task
    // sees it complete.
    try {
        co_await m_journal.load();
    } catch (const std::exception &e) {
        qCWarning(lcStandIns) << "print journal not loaded:" << e.what();
    }
}

} // namespace velmora::pos
