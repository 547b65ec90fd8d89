// USB printers written to through their printer devices: a temporary device
// folder whose "lpN" are FIFOs the test reads, beside a fake kernel device tree.
#include "printing/UsbRawPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::printing;

namespace {

// Each test gets its own temporary root holding a "dev/usb" and a "sys" tree. SetUp points
// UsbRawPrinter at them and TearDown gives back what was there before, so list() and rawPrint()
// never look at the machine's real printers.
class UsbRawPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("dev/usb")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("sys/class/usbmisc")));
        // Read before the swap below: the roots belong to UsbRawPrinter itself and outlast one
        // test.
        m_previous = UsbRawPrinter::roots();
        UsbRawPrinter::setRoots({devices(), root.filePath(QStringLiteral("sys"))});
    }
    void TearDown() override { UsbRawPrinter::setRoots(m_previous); }

    QString devices() const { return QDir(m_root.path()).filePath(QStringLiteral("dev/usb")); }
    QString device(const QString &name) const { return QDir(devices()).filePath(name); }

    // A FIFO takes the place of the printer device, since a test can read at its other end what
    // was printed. A failed ASSERT here leaves only this helper; the test goes on, marked as
    // failed.
    void makeFifo(const QString &name)
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(device(name)).constData(), 0600), 0);
    }

    // The kernel's layout: class/usbmisc/lpN/device links to the printer
    // interface, whose parent folder is the usb device with its ids.
    void addSysfsDevice(const QString &name, const QByteArray &vendor, const QByteArray &product)
    {
        const QDir root(m_root.path());
        // For "lp0" this gives the device folder sys/devices/usb1/1-lp0 with the interface
        // 1-lp0:1.0 inside it. The class link points to the interface, so the ids are found one
        // folder above the link's target.
        const QString usbDevice = root.filePath(QStringLiteral("sys/devices/usb1/1-%1").arg(name));
        const QString interface = usbDevice + QStringLiteral("/1-%1:1.0").arg(name);
        ASSERT_TRUE(root.mkpath(interface));
        const QString classFolder = root.filePath(QStringLiteral("sys/class/usbmisc/") + name);
        ASSERT_TRUE(root.mkpath(classFolder));
        ASSERT_TRUE(QFile::link(interface, classFolder + QStringLiteral("/device")));
        writeFile(usbDevice + QStringLiteral("/idVendor"), vendor);
        writeFile(usbDevice + QStringLiteral("/idProduct"), product);
    }

    // The file is flushed and closed when `file` leaves scope, so the content can be read as soon
    // as this returns.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_root;
    UsbRawPrinter::Roots m_previous;
};

// Reads a FIFO until its writer closes it, or `limit` bytes, then closes it.
std::future<QByteArray> readFifo(const QString &path, qsizetype limit = -1)
{
    // Runs on its own thread because opening a FIFO for reading blocks until a writer opens it.
    // The future also waits for that thread when destroyed.
    return std::async(std::launch::async, [path, limit] {
        QByteArray received;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return received;
        char buffer[65536];
        while (limit < 0 || received.size() < limit) {
            // Asks for no more than what is left of the limit: with a limit of 1000 and 600 bytes
            // received, at most 400 are read.
            const qsizetype wanted = limit < 0
                    ? qsizetype(sizeof buffer)
                    : qMin(qsizetype(sizeof buffer), limit - received.size());
            const ssize_t got = ::read(fd, buffer, size_t(wanted));
            if (got <= 0)
                break;
            received.append(buffer, got);
        }
        ::close(fd);
        return received;
    });
}

// One mebibyte, more than a FIFO buffers by default, so the writer has to wait for its reader
// along the way. The i / 256 term shifts the pattern by one in each block of 256 (byte 0 is 0,
// byte 256 is 1), so a repeated or swapped neighbouring block shows.
QByteArray bigDocument()
{
    QByteArray bytes;
    for (int i = 0; i < 1024 * 1024; ++i)
        bytes.append(char((i * 7 + i / 256) & 0xff));
    return bytes;
}

// The devices are made out of order to check the sorting by number: sorted as text, lp10 would
// come before lp2.
TEST_F(UsbRawPrinterTest, ListsPrinterDevicesWithTheirUsbIds)
{
    makeFifo(QStringLiteral("lp10"));
    makeFifo(QStringLiteral("lp0"));
    makeFifo(QStringLiteral("lp2"));
    makeFifo(QStringLiteral("lp3"));
    makeFifo(QStringLiteral("lp4"));
    // The ids end in a newline, as the kernel writes them, and the label must show them trimmed
    // and in capitals: "04b8\n" becomes 04B8. For lp3 one unreadable id is enough to lose both.
    addSysfsDevice(QStringLiteral("lp0"), "0416\n", "5011\n");
    addSysfsDevice(QStringLiteral("lp2"), "04b8\n", "0e15\n");
    addSysfsDevice(QStringLiteral("lp3"), "04b8\n", "not-hex\n");
    // lp4 and lp10 have no device in the tree.
    // Not printer devices: other names, a regular file, a folder, a link to a file.
    makeFifo(QStringLiteral("hiddev0"));
    makeFifo(QStringLiteral("lpx"));
    writeFile(device(QStringLiteral("lp5")), "file");
    ASSERT_TRUE(QDir(devices()).mkdir(QStringLiteral("lp6")));
    ASSERT_TRUE(QFile::link(device(QStringLiteral("lp5")), device(QStringLiteral("lp7"))));

    const QString noIds = QStringLiteral("USB printer (drayversiz)");
    const QList<DriverlessUsbPrinter> expected{
            {QStringLiteral("USB printer 0416:5011 (drayversiz)"), device(QStringLiteral("lp0"))},
            {QStringLiteral("USB printer 04B8:0E15 (drayversiz)"), device(QStringLiteral("lp2"))},
            {noIds, device(QStringLiteral("lp3"))},
            {noIds, device(QStringLiteral("lp4"))},
            {noIds, device(QStringLiteral("lp10"))},
    };
    const QList<DriverlessUsbPrinter> listed = UsbRawPrinter::list();
    // Must stop the test on a mismatch, because the loop uses the indexes of `listed` on
    // `expected` as well.
    ASSERT_EQ(listed.size(), expected.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].label, expected[i].label) << i;
        EXPECT_EQ(listed[i].path, expected[i].path) << i;
    }
}

TEST_F(UsbRawPrinterTest, NoDeviceFolderListsNothing)
{
    UsbRawPrinter::setRoots({device(QStringLiteral("missing")), m_root.path()});
    EXPECT_TRUE(UsbRawPrinter::list().isEmpty());
}

TEST_F(UsbRawPrinterTest, EveryByteReachesTheDevice)
{
    makeFifo(QStringLiteral("lp0"));
    const QByteArray bytes = bigDocument();
    // The reader has to be started first: rawPrint returns only when it is done, and the document
    // does not fit into the FIFO without someone emptying it.
    std::future<QByteArray> received = readFifo(device(QStringLiteral("lp0")));
    EXPECT_TRUE(UsbRawPrinter::rawPrint(device(QStringLiteral("lp0")), bytes));
    // Ends only when the writer has closed the FIFO, so this also shows that rawPrint does not
    // keep the device open.
    const QByteArray got = received.get();
    // Compared as a bool so that a failure prints two sizes instead of a megabyte of bytes.
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size();
}

TEST_F(UsbRawPrinterTest, DeviceGoneHalfwayIsFalse)
{
    // A device that stops taking bytes must not end the program (the programs
    // ignore SIGPIPE from their start) and the print is false.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    makeFifo(QStringLiteral("lp0"));
    // The reader leaves after 1000 bytes. The rest is larger than the FIFO's buffer, so a later
    // write is bound to meet the closed end.
    std::future<QByteArray> received = readFifo(device(QStringLiteral("lp0")), 1000);
    EXPECT_FALSE(UsbRawPrinter::rawPrint(device(QStringLiteral("lp0")), bigDocument()));
    EXPECT_EQ(received.get().size(), 1000);
    // The handling of a signal belongs to the whole process, so it is put back for the tests that
    // follow.
    std::signal(SIGPIPE, previous);
}

TEST_F(UsbRawPrinterTest, RefusedWithoutOpening)
{
    makeFifo(QStringLiteral("lp0"));
    // Outside the device folder, though a FIFO like the devices.
    const QString elsewhere = QDir(m_root.path()).filePath(QStringLiteral("lp1"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
    const QString file = device(QStringLiteral("lp5"));
    writeFile(file, "keep");
    ASSERT_TRUE(QFile::link(file, device(QStringLiteral("lp6"))));

    // A reader on each FIFO that never blocks: any write would show up there.
    const auto openReader = [](const QString &path) {
        // With O_NONBLOCK the open succeeds though no writer is there, and the reads at the end
        // return at once instead of hanging.
        return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    const int deviceReader = openReader(device(QStringLiteral("lp0")));
    const int elsewhereReader = openReader(elsewhere);
    ASSERT_GE(deviceReader, 0);
    ASSERT_GE(elsewhereReader, 0);

    const QByteArray bytes("\x1B@receipt", 9);
    struct Case
    {
        const char *name;
        QString path;
        QByteArray bytes;
    };
    // Apart from the first, the rows carry printable bytes, so it is the path alone that must get
    // them refused. The name is printed on failure to tell the rows apart.
    const QList<Case> cases{
            {"empty bytes to a listed device", device(QStringLiteral("lp0")), QByteArray()},
            {"a FIFO outside the device folder", elsewhere, bytes},
            {"a regular file in the device folder", file, bytes},
            {"a link to a file", device(QStringLiteral("lp6")), bytes},
            {"a device not present", device(QStringLiteral("lp9")), bytes},
            {"a relative path", QStringLiteral("lp0"), bytes},
            {"no path", QString(), bytes},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(UsbRawPrinter::rawPrint(c.path, c.bytes)) << c.name;

    char buffer[64];
    // 0 means that no writer has the FIFO open and -1 that nothing is waiting; a positive count
    // would be bytes left by a call that returned false.
    EXPECT_LE(::read(deviceReader, buffer, sizeof buffer), 0);
    EXPECT_LE(::read(elsewhereReader, buffer, sizeof buffer), 0);
    ::close(deviceReader);
    ::close(elsewhereReader);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Opening the file with truncation would already have emptied it, even without a write.
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    // An open that creates missing files would have left a regular file here.
    EXPECT_FALSE(QFile::exists(device(QStringLiteral("lp9"))));
}

} // namespace
