#include "NativePrinter.h"

// Stand-in until the print-service transport is built: no queue exists.

QStringList WinPrinterStatus::issues() const
{
    return {};
}

bool NativePrinter::rawPrint(const QString &, const QByteArray &)
{
    return false;
}

QStringList NativePrinter::listSystemPrinters()
{
    return {};
}

WinPrinterStatus NativePrinter::printerStatus(const QString &)
{
    return {};
}
