/*
 * Finds the printer device nodes in a folder and writes raw bytes to one of them. Listing filters
 * the nodes by name and kind, sorts them by number and labels them from the ids in sysfs; printing
 * lists them afresh and opens only a path found there. Both folders come from one process-wide
 * setting, guarded by a mutex and copied out before use.
 */
#include "printing/UsbRawPrinter.h"

#include "platform/i18n/LanguageCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::platform;

namespace velmora::printing {

namespace {

std::mutex g_rootsMutex;
UsbRawPrinter::Roots g_roots;

// Four hex digits of a sysfs id file ("0416\n"), upper case; empty otherwise.
QString readUsbId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Sixteen bytes are ample for four digits and a newline; more than four digits fail the match
    // below.
    const QString id = QString::fromLatin1(file.read(16)).trimmed();
    static const QRegularExpression kHex4(QStringLiteral("^[0-9a-fA-F]{4}$"));
    return kHex4.match(id).hasMatch() ? upperAscii(id) : QString();
}

// The kernel's usb device above the printer interface of `deviceName` ("lp0"):
// the interface folder has no ids, its parent (the device) has them.
QString labelOf(const QString &sysfsRoot, const QString &deviceName)
{
    const QString link =
            QDir(sysfsRoot).filePath(QStringLiteral("class/usbmisc/%1/device").arg(deviceName));
    // Resolves the link to the real folder, so that going up reaches the device in the kernel's
    // tree. A missing link gives an empty path, which skips the loop and leaves the label without
    // ids.
    QString folder = QFileInfo(link).canonicalFilePath();
    for (int level = 0; level < 2 && !folder.isEmpty(); ++level) {
        const QDir dir(folder);
        const QString vendor = readUsbId(dir.filePath(QStringLiteral("idVendor")));
        const QString product = readUsbId(dir.filePath(QStringLiteral("idProduct")));
        if (!vendor.isEmpty() && !product.isEmpty())
            return QStringLiteral("USB printer %1:%2 (drayversiz)").arg(vendor, product);
        folder = QFileInfo(folder).path();
    }
    return QStringLiteral("USB printer (drayversiz)");
}

bool isDeviceOrPipe(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // A regular file named like a printer is refused; a named pipe is accepted beside real
    // character devices.
    return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
}

} // namespace

void UsbRawPrinter::setRoots(const Roots &roots)
{
    const std::lock_guard lock(g_rootsMutex);
    g_roots = roots;
}

UsbRawPrinter::Roots UsbRawPrinter::roots()
{
    const std::lock_guard lock(g_rootsMutex);
    return g_roots;
}

QList<DriverlessUsbPrinter> UsbRawPrinter::list()
{
    const Roots where = roots();
    // At most six digits, so the number always fits an int.
    static const QRegularExpression kPrinterNode(QStringLiteral("^lp([0-9]{1,6})$"));
    QList<std::pair<int, QString>> nodes;
    const QDir folder(where.deviceFolder);
    // QDir::System is what makes Qt list device nodes and pipes.
    for (const QString &name :
         folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = kPrinterNode.match(name);
        if (match.hasMatch() && isDeviceOrPipe(folder.filePath(name)))
            nodes.append({match.captured(1).toInt(), name});
    }
    // Pairs compare by number first, so lp2 comes before lp10, which sorting by name would
    // reverse.
    std::sort(nodes.begin(), nodes.end());
    QList<DriverlessUsbPrinter> printers;
    for (const auto &[number, name] : nodes)
        printers.append({labelOf(where.sysfsRoot, name), QDir::cleanPath(folder.filePath(name))});
    return printers;
}

bool UsbRawPrinter::rawPrint(const QString &devicePath, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // Listed paths are cleaned too, so "/dev/usb//lp0" still matches "/dev/usb/lp0".
    const QString path = QDir::cleanPath(devicePath);
    const QList<DriverlessUsbPrinter> present = list();
    if (std::none_of(present.begin(), present.end(),
                     [&path](const DriverlessUsbPrinter &printer) { return printer.path == path; }))
        return false;

    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // The device may take only part: if 600 of 1000 bytes go, the next turn offers the
        // remaining 400. An interrupted call is repeated with nothing advanced.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    ::close(fd);
    // False can also follow a partly sent document, when an error stopped the loop midway.
    return left == 0;
}

} // namespace velmora::printing
