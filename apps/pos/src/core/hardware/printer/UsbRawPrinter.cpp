#include "UsbRawPrinter.h"

// Stand-in until the USB printer transport is built: no device is found.

namespace {
UsbRawPrinter::Roots &storedRoots()
{
    static UsbRawPrinter::Roots roots;
    return roots;
}
} // namespace

void UsbRawPrinter::setRoots(const Roots &roots)
{
    storedRoots() = roots;
}

UsbRawPrinter::Roots UsbRawPrinter::roots()
{
    return storedRoots();
}

QList<DriverlessUsbPrinter> UsbRawPrinter::list()
{
    return {};
}

bool UsbRawPrinter::rawPrint(const QString &, const QByteArray &)
{
    return false;
}
