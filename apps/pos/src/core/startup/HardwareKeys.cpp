/*
 * Reads the older printer keys one after another and passes on a printer configuration, then a
 * drawer configuration. The host decides: without one, no other key is read. The drawer takes the
 * printer's host and port.
 */
#include "HardwareKeys.h"
#include "platform/storage/SecureStoreKeys.h"

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {
// " 9100 " gives 9100; a missing text or one like "80mm" gives the fallback.
int wholeNumber(const std::optional<QString> &text, int fallback)
{
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

QCoro::Task<> applyHardwareKeys(DeviceConfigBackup::ReadOperation read,
                                PeripheralsInterface &peripherals)
{
    const auto host = co_await read(SecureStoreKeys::kPrinterHost);
    if (!host || host->isEmpty())
        co_return;
    const int port = wholeNumber(co_await read(SecureStoreKeys::kPrinterPort), 9100);
    const int paperWidth = wholeNumber(co_await read(SecureStoreKeys::kPrinterPaperWidth), 80);
    peripherals.configurePrinter(PrinterConfig{*host, port, paperWidth});

    // The printer is already configured here, so a failing read leaves only the drawer unset.
    const QString drawerType =
            (co_await read(SecureStoreKeys::kDrawerType)).value_or(QStringLiteral("printer"));
    CashDrawerConfig drawer;
    // Any text other than exactly "serial" selects the drawer behind the printer.
    drawer.type = drawerType == QLatin1String("serial") ? CashDrawerType::serial
                                                        : CashDrawerType::printerVia;
    drawer.host = *host;
    drawer.port = port;
    peripherals.configureDrawer(drawer);
}

} // namespace velmora::pos
