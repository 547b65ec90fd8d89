#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::printing {

// A USB receipt printer reached through its printer character device, with
// no driver of the print service in between.
struct DriverlessUsbPrinter
{
    QString label; // "USB printer 0416:5011 (drayversiz)"
    QString path;  // the device node, used after "usbraw:" in a printer target

    bool operator==(const DriverlessUsbPrinter &) const = default;
};

class UsbRawPrinter
{
public:
    // Where the device nodes and the kernel's device tree are; tests point them
    // into a temporary folder.
    struct Roots
    {
        QString deviceFolder = QStringLiteral("/dev/usb");
        QString sysfsRoot = QStringLiteral("/sys");
    };
    static void setRoots(const Roots &roots);
    static Roots roots();

    // The printer devices present ("lp0", "lp1", …), in the order of their numbers.
    static QList<DriverlessUsbPrinter> list();
    // True only when the device took every byte. Only a device that `list`
    // finds is opened; empty bytes or any other path give false. The node is
    // opened write-only and never created: a device that went away fails the
    // print instead of leaving a regular file in its place.
    static bool rawPrint(const QString &devicePath, const QByteArray &bytes);
};

} // namespace velmora::printing
