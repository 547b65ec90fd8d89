// Finding printers of this computer and of the local network, and installing
// one as a print-service queue.
#include "DisposableCupsd.h"
#include "QtPrinters.h"
#include "TaskWait.h"

#include "printing/NativePrinter.h"
#include "printing/CupsPrinterState.h"
#include "printing/PrinterDiscovery.h"
#include "printing/UsbRawPrinter.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QNetworkAddressEntry>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <sys/stat.h>
#include "TestPaths.h"

using namespace velmora::printing;

using namespace std::chrono_literals;

// Beside its type, where GoogleTest looks for a printer.
namespace velmora::printing {
// Used for failure messages only; without it GoogleTest would show the bytes of the struct.
void PrintTo(const DiscoveredPrinter &p, std::ostream *os)
{
    *os << '{' << p.type.toStdString() << ", " << p.target.toStdString() << ", "
        << p.label.toStdString() << '}';
}
} // namespace velmora::printing

namespace {

// The file need not exist: some tests ask for "missing.txt" on purpose, to see what happens
// without a table.
QString fixture(const char *name)
{
    return testsPath(QStringLiteral("discovery/neighbours/")) + QLatin1String(name);
}

DiscoveredPrinter network(const QString &address, quint16 port, const QString &label)
{
    return {QStringLiteral("network"), QStringLiteral("network:%1:%2").arg(address).arg(port),
            label};
}

TEST(PrinterDiscoverySubnet, FirstPrivateAddressInPlatformOrder)
{
    struct Case
    {
        const char *name;
        QStringList addresses;
        std::optional<QString> subnet;
    };
    const Case cases[] = {
            {"link-local skipped", {"169.254.3.4", "172.20.0.5"}, "172.20.0"},
            {"first private wins", {"10.1.2.3", "192.168.0.9"}, "10.1.2"},
            {"loopback and public skipped", {"127.0.0.1", "8.8.8.8", "192.168.1.23"}, "192.168.1"},
            // Only 172.16/12 is private: 172.99 and 172.15 are public.
            {"a public 172 address is skipped", {"172.99.1.2", "172.15.0.1"}, std::nullopt},
            {"the top of 172.16/12", {"172.31.255.1"}, "172.31.255"},
            {"IPv6 skipped", {"fe80::1", "fd00::5", "10.9.8.7"}, "10.9.8"},
            {"prefix is whole numbers", {"100.64.0.1", "192.169.0.1", "110.0.0.1"}, std::nullopt},
            {"nothing private", {"127.0.0.1", "169.254.0.9", "8.8.4.4"}, std::nullopt},
            {"no addresses", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        QList<QHostAddress> addresses;
        for (const QString &a : c.addresses)
            addresses.append(QHostAddress(a));
        EXPECT_EQ(PrinterDiscovery::subnetOf(addresses), c.subnet) << c.name;
    }
}

// The hosts a scan probes: the local network by its netmask, at most a /24,
// never a public range.
TEST(PrinterDiscoverySubnet, HostsOfTheLocalNetworkOnly)
{
    // The address has to be set first: Qt checks a prefix length against the protocol of the
    // address the entry already holds.
    const auto entry = [](const char *address, int prefix) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(address)));
        e.setPrefixLength(prefix);
        return e;
    };
    // The list is checked by its length and its two ends; the hosts between them are not compared.
    struct Case
    {
        const char *name;
        QList<QNetworkAddressEntry> entries;
        qsizetype count;
        QString first;
        QString last;
    };
    const Case cases[] = {
            {"a /24", {entry("10.77.0.5", 24)}, 254, "10.77.0.1", "10.77.0.254"},
            {"a /28 probes its 14 hosts",
             {entry("10.77.0.20", 28)},
             14,
             "10.77.0.17",
             "10.77.0.30"},
            {"a /16 is narrowed to the /24 around the address",
             {entry("192.168.7.9", 16)},
             254,
             "192.168.7.1",
             "192.168.7.254"},
            {"a public 172 network: nothing", {entry("172.40.0.5", 24)}, 0, {}, {}},
            {"loopback and link-local skipped",
             {entry("127.0.0.1", 8), entry("169.254.1.1", 16), entry("172.16.3.4", 24)},
             254,
             "172.16.3.1",
             "172.16.3.254"},
            {"a point-to-point /32: nothing", {entry("10.0.0.1", 32)}, 0, {}, {}},
            {"IPv6 only: nothing", {entry("fd00::5", 64)}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList hosts = PrinterDiscovery::hostsToScan(c.entries);
        // Must hold before the ends are read; on a shorter list first() and last() would not be
        // valid.
        ASSERT_EQ(hosts.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(hosts.first(), c.first);
            EXPECT_EQ(hosts.last(), c.last);
        }
    }
}

// The whole map is compared, so an incomplete entry that slipped in would fail the test as surely
// as a missing one. A table file that is not there yields an empty map and not an error.
TEST(PrinterDiscoveryNeighbours, CompleteEntriesByColumn)
{
    const QHash<QString, QString> expected{
            {"192.168.1.1", "A4:91:B1:0C:22:5E"},
            {"192.168.1.50", "00:11:22:AA:BB:CC"},
            // A later complete entry replaces an earlier one; an incomplete one does not.
            {"10.0.0.5", "F0:DE:F1:00:00:55"},
            {"10.0.0.6", "F0:DE:F1:00:00:06"},
    };
    EXPECT_EQ(PrinterDiscovery::readNeighbourTable(fixture("mixed.txt")), expected);
    EXPECT_TRUE(PrinterDiscovery::readNeighbourTable(fixture("missing.txt")).isEmpty());
}

// Counts the complete entries with a small parser of its own and expects readNeighbourTable() to
// find the same number in the same file.
TEST(PrinterDiscoveryNeighbours, ReadsTheKernelsTable)
{
    // The kernel's file reports size 0; it must still be read to its end.
    QFile file(QStringLiteral("/proc/net/arp"));
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/net/arp here";
    const QList<QByteArray> lines = file.readAll().split('\n');
    qsizetype complete = 0;
    // Starts at 1 to pass over the heading line. Column 2 holds the flags, where 0x0 marks an
    // unresolved entry, and column 3 the hardware address. The size check also drops the empty
    // piece behind the last newline.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines[i].simplified().split(' ');
        if (columns.size() >= 4 && columns[2] != "0x0" && columns[3] != "00:00:00:00:00:00")
            ++complete;
    }
    EXPECT_EQ(PrinterDiscovery::readNeighbourTable(file.fileName()).size(), complete);
}

// Counts the probes that are connecting at each moment, around the real connect.
struct ProbeWatch
{
    // Plain numbers without a lock, so they are right only as long as all probes run on one
    // thread. The hosts are kept in the order in which their probes began.
    int inFlight = 0;
    int peak = 0;
    QStringList hosts;
};

// The host is taken by value because the coroutine goes on after its caller has returned. The
// watch is a reference and must therefore outlive every probe.
QCoro::Task<bool> watchedConnect(ProbeWatch &watch, QString host, quint16 port,
                                 std::chrono::milliseconds timeout)
{
    watch.hosts.append(host);
    // Raises the count first and then compares, so a probe counts itself: the first one makes the
    // peak 1.
    watch.peak = std::max(watch.peak, ++watch.inFlight);
    const bool accepted = co_await PrinterDiscovery::tcpConnects(host, port, timeout);
    // Reached once the connect has ended, whether it was accepted or not. A probe that is dropped
    // on the way leaves the count above 0, which the scan test checks.
    --watch.inFlight;
    co_return accepted;
}

// Two listeners on one port, on a subnet of the loopback range that no other
// test listens on: other tests' listeners on 127.0.0.1 take ports of the same
// ephemeral range, and one that got this port during the scan would be found.
bool listenOnSamePort(QTcpServer &first, QTcpServer &second)
{
    // Port 0 lets the system pick a free port for the first server, and the second then asks for
    // the same number on its own address. If that is taken, the first is closed, since a listening
    // server cannot listen again, and a new port is tried. Failing on the first address ends the
    // search at once, because another try would not help.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!first.listen(QHostAddress(QStringLiteral("127.0.44.7")), 0))
            return false;
        if (second.listen(QHostAddress(QStringLiteral("127.0.44.50")), first.serverPort()))
            return true;
        first.close();
    }
    return false;
}

// Runs a scan with real connections over the loopback range and watches how the probes are spread.
TEST(PrinterDiscoveryScan, FindsTheListenersOfTheSubnet)
{
    // Nothing has to accept the connections in code: the system completes the TCP handshake for a
    // listening socket, and that is all a probe looks for.
    QTcpServer at7;
    QTcpServer at50;
    ASSERT_TRUE(listenOnSamePort(at7, at50)) << at7.errorString().toStdString();
    const quint16 port = at7.serverPort();

    ProbeWatch watch;
    PrinterDiscovery::Options options;
    options.subnet = QStringLiteral("127.0.44");
    options.probePort = port;
    options.neighbourTablePath = fixture("loopback-printers.txt");
    // The lambda is not a coroutine itself; it only passes its values on to one. That way no
    // running probe depends on the lambda's captures, only on the watch declared above.
    options.connect = [&watch](QString host, quint16 p, std::chrono::milliseconds timeout) {
        return watchedConnect(watch, std::move(host), p, timeout);
    };
    // The PrinterDiscovery is a temporary that lives to the end of this statement, so the scan has
    // to be waited for right here and must not be stored for later.
    const QList<DiscoveredPrinter> found = waitOrThrow(PrinterDiscovery(options).scanNetwork());

    // Text order: .50 before .7. The table's entry for .9 adds no printer.
    const QList<DiscoveredPrinter> expected{
            network("127.0.44.50", port, "Şəbəkə: 127.0.44.50 · 00:1B:2C:3D:4E:50"),
            network("127.0.44.7", port, "Şəbəkə: 127.0.44.7 · 00:1B:2C:3D:4E:07"),
    };
    EXPECT_EQ(found, expected);

    // Equality checks both sides: the limit is never exceeded, and the scan does use all of it.
    EXPECT_EQ(watch.peak, PrinterDiscovery::kMaxProbesInFlight);
    // Each probe that began has also ended by the time the scan returns.
    EXPECT_EQ(watch.inFlight, 0);
    QStringList everyHost;
    for (int host = 1; host <= 254; ++host)
        everyHost.append(QStringLiteral("127.0.44.%1").arg(host));
    // A copy is sorted, because the check at the end still needs the order in which the probes
    // began. Both lists are sorted as text, which is enough to show that hosts 1 to 254 were each
    // probed exactly once.
    QStringList probed = watch.hosts;
    std::sort(probed.begin(), probed.end());
    std::sort(everyHost.begin(), everyHost.end());
    EXPECT_EQ(probed, everyHost);
    // Probes begin in number order, although the result is in text order.
    EXPECT_EQ(watch.hosts.mid(0, 3), (QStringList{"127.0.44.1", "127.0.44.2", "127.0.44.3"}));
}

// Takes the set by value so that the coroutine owns it; the caller passes a temporary that would
// be gone if this were a reference. It answers without waiting for anything.
QCoro::Task<bool> acceptOnly(QSet<QString> accepting, QString host)
{
    co_return accepting.contains(host);
}

TEST(PrinterDiscoveryScan, LabelsAndOrder)
{
    struct Case
    {
        const char *name;
        const char *neighbourTable;
        QList<DiscoveredPrinter> expected;
    };
    const Case cases[] = {
            {"hardware address where the table has a complete entry",
             "mixed.txt",
             {network("192.168.1.10", 9100, "Şəbəkə: 192.168.1.10"),
              network("192.168.1.2", 9100, "Şəbəkə: 192.168.1.2"),
              network("192.168.1.50", 9100, "Şəbəkə: 192.168.1.50 · 00:11:22:AA:BB:CC")}},
            {"no table: plain labels",
             "missing.txt",
             {network("192.168.1.10", 9100, "Şəbəkə: 192.168.1.10"),
              network("192.168.1.2", 9100, "Şəbəkə: 192.168.1.2"),
              network("192.168.1.50", 9100, "Şəbəkə: 192.168.1.50")}},
    };
    for (const Case &c : cases) {
        // The probe port is left at its default, which the check inside the connect function
        // expects to be 9100.
        PrinterDiscovery::Options options;
        options.subnet = QStringLiteral("192.168.1");
        options.neighbourTablePath = fixture(c.neighbourTable);
        // Stands in for the network: only these hosts accept.
        options.connect = [](QString host, quint16 port, std::chrono::milliseconds) {
            EXPECT_EQ(port, 9100);
            return acceptOnly({"192.168.1.50", "192.168.1.2", "192.168.1.10"}, std::move(host));
        };
        EXPECT_EQ(waitOrThrow(PrinterDiscovery(options).scanNetwork()), c.expected) << c.name;
    }
}

// Shell characters are acceptable in a name, while blanks, slashes, "#", quotes, "?" and "@" are
// not. The limit is 127 bytes and not 127 characters: 64 letters of two bytes each make 128 and
// are refused.
TEST(PrinterDiscoveryInstall, NamesThePrintServiceTakes)
{
    struct Case
    {
        QString name;
        bool acceptable;
    };
    const Case cases[] = {
            {"Kassa", true},
            {"Kassa's", false},
            {"Kassa?", false},
            {"Kassa\"1", false},
            {"kassa@bar", false},
            {"Mətbəx-1", true},
            {"Bar;$(reboot)|&`id`", true},
            {QString(127, QLatin1Char('a')), true},
            {QString(128, QLatin1Char('a')), false},
            // Counted in bytes as the print service counts: 64 two-byte letters.
            {QString(64, QChar(0x0259)), false},
            {"", false},
            {"   ", false},
            {"Bar 1", false},
            {"Bar\t1", false},
            {"Bar/1", false},
            {"Bar\\1", false},
            {"Bar#1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCupsQueueName(c.name), c.acceptable) << c.name.toStdString();
}

TEST(PrinterDiscoveryInstall, DottedIpv4Only)
{
    struct Case
    {
        QString text;
        bool dotted;
    };
    const Case cases[] = {
            {"10.0.0.7", true},        {"192.168.1.254", true},  {"0.0.0.0", true},
            {"255.255.255.255", true}, {"10.0.0.256", false},    {"10.0.0", false},
            {"10.0.0.7.1", false},     {"010.0.0.7", false},     {" 10.0.0.7", false},
            {"10.0.0.7\n", false},     {"10.0.0.7:9100", false}, {"10.0.0.7/x", false},
            {"printer.local", false},  {"::1", false},           {"", false},
            {"١٠.0.0.7", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrinterDiscovery::isDottedIpv4(c.text), c.dotted) << c.text.toStdString();
}

// Stands in for lpadmin: writes each argument it got, NUL-terminated, then
// ends as the case says.
QString writeRecorder(const QDir &dir, const QString &ending)
{
    // The script stores its record beside itself, through the folder of its own path, so each test
    // folder keeps its own. An empty path is returned if the script cannot be written.
    const QString path = dir.filePath(QStringLiteral("lpadmin"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // An argument can hold blanks and newlines but never a NUL, so this separator keeps the
    // boundaries beyond doubt.
    script.write("#!/bin/sh\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/argv\"\n");
    // The ending comes after the recording, so the arguments are on disk even when the script then
    // fails or kills itself.
    script.write(ending.toUtf8() + '\n');
    // Closing writes out what is still buffered; the script has to be complete before it is run.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// No value means that the program was never started, whereas an empty list would mean that it ran
// without arguments.
std::optional<QStringList> recordedArguments(const QDir &dir)
{
    QFile file(dir.filePath(QStringLiteral("argv")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList arguments;
    const QList<QByteArray> parts = file.readAll().split('\0');
    // Each argument ends in a NUL, so splitting leaves one empty piece at the end: "a", NUL, "b",
    // NUL gives "a", "b" and "". The loop stops before that piece.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        arguments.append(QString::fromUtf8(parts[i]));
    return arguments;
}

// The place of -E matters: after -p it enables the queue and lets it accept jobs, while before -p
// lpadmin takes it as a request for encryption.
QStringList lpadminArguments(const QString &name, const QString &address)
{
    return {"-p", name, "-E", "-v", "socket://" + address + ":9100", "-m", "raw"};
}

// The record proves that no shell comes between: a name full of shell characters reaches the
// program as one unchanged argument.
TEST(PrinterDiscoveryInstall, RunsLpadminWithEachValueAsOneArgument)
{
    struct Case
    {
        const char *what;
        QString address;
        QString name;
        QString ending;
        // Kept apart from whether the program ran: false with a run means that lpadmin failed,
        // false without one that the name or address was turned down beforehand.
        bool installed;
        bool ran;
    };
    const Case cases[] = {
            {"shell characters", "192.168.1.50", "Bar;$(touch${IFS}x)|&`id`>y*", "exit 0", true,
             true},
            {"letters beyond ASCII", "10.0.0.8", "Mətbəx-1", "exit 0", true, true},
            {"lpadmin refuses", "10.0.0.7", "Kassa", "exit 1", false, true},
            {"lpadmin killed", "10.0.0.7", "Kassa", "kill -9 $$", false, true},
            {"name with a blank", "10.0.0.7", "Kassa 2", "exit 0", false, false},
            {"name with a slash", "10.0.0.7", "../Kassa", "exit 0", false, false},
            // lpadmin refuses quotes, "?" and "@": they never reach it.
            {"apostrophe", "10.0.0.7", "Kassa's", "exit 0", false, false},
            {"double quote", "10.0.0.7", "Bar\"1", "exit 0", false, false},
            {"at sign", "10.0.0.7", "bar@kassa", "exit 0", false, false},
            {"address with more after it", "10.0.0.7 -h evil", "Kassa", "exit 0", false, false},
            {"host name for an address", "printer.local", "Kassa", "exit 0", false, false},
    };
    for (const Case &c : cases) {
        // A fresh folder for each row; a record left by an earlier row would otherwise look like a
        // run of this one.
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QDir dir(temp.path());
        PrinterDiscovery::Options options;
        options.lpadminProgram = writeRecorder(dir, c.ending);
        const bool installed =
                waitOrThrow(PrinterDiscovery(options).installNetworkPrinter(c.address, c.name));
        EXPECT_EQ(installed, c.installed) << c.what;
        const std::optional<QStringList> arguments = recordedArguments(dir);
        if (c.ran)
            EXPECT_EQ(arguments, lpadminArguments(c.name, c.address)) << c.what;
        else
            EXPECT_FALSE(arguments) << c.what;
    }
}

// The name and address are both acceptable, so the false can only come from the program that
// cannot be started. It is reported as a result and not thrown.
TEST(PrinterDiscoveryInstall, MissingProgramIsFalse)
{
    QTemporaryDir temp;
    PrinterDiscovery::Options options;
    options.lpadminProgram = temp.filePath(QStringLiteral("no-such-lpadmin"));
    EXPECT_FALSE(waitOrThrow(PrinterDiscovery(options).installNetworkPrinter(
            QStringLiteral("10.0.0.7"), QStringLiteral("Kassa"))));
}

// The print service of the test's own, for the tests that need CUPS.
class PrinterDiscoveryCups : public ::testing::Test
{
protected:
    // Skipping or failing here keeps the test body from running, so the tests below can use the
    // print service without checking it again.
    void SetUp() override
    {
        if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        cupsd = std::make_unique<DisposableCupsd>();
        ASSERT_TRUE(cupsd->isRunning()) << cupsd->error().toStdString();
    }

    // "device for NAME: URI" lines of lpstat, by queue name.
    QHash<QString, QString> devices()
    {
        // Stays empty when lpstat fails, which looks the same as a service without queues.
        QHash<QString, QString> found;
        if (!cupsd->runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")}))
            return found;
        const QStringList lines = cupsd->lastToolOutput().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            static const QLatin1String prefix("device for ");
            const qsizetype colon = line.lastIndexOf(QLatin1String(": "));
            if (line.startsWith(prefix) && colon > prefix.size())
                found.insert(line.mid(prefix.size(), colon - prefix.size()), line.mid(colon + 2));
        }
        return found;
    }

    // Held by pointer because it may be started only after SetUp() has found that nothing it needs
    // is missing.
    std::unique_ptr<DisposableCupsd> cupsd;
};

TEST_F(PrinterDiscoveryCups, QueuesThenUsbDevices)
{
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Kassa"), 9))
            << cupsd->lastToolOutput().toStdString();
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Bar"), 9))
            << cupsd->lastToolOutput().toStdString();
    QTemporaryDir usb;
    const QString node = QDir(usb.path()).filePath(QStringLiteral("lp0"));
    // A FIFO takes the place of the printer's device node, which could not be created without
    // special rights.
    ASSERT_EQ(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
    // The roots are shared by the whole process. They are put back right after the call and before
    // any check, because a failing ASSERT leaves the test and would hand the temporary folder on
    // to later tests.
    const UsbRawPrinter::Roots previous = UsbRawPrinter::roots();
    // The second folder is never created, so there is no device description to read and the label
    // is the general one.
    UsbRawPrinter::setRoots({usb.path(), QDir(usb.path()).filePath(QStringLiteral("sys"))});

    const QList<DiscoveredPrinter> printers = PrinterDiscovery::systemPrinters();
    UsbRawPrinter::setRoots(previous);

    // The queues in the print service's own order, then the devices.
    const QStringList queues = NativePrinter::listSystemPrinters();
    // Compared as a set, since the test does not prescribe the service's order. The expected list
    // below is then built in whatever order the service gave.
    ASSERT_EQ(QSet<QString>(queues.begin(), queues.end()), (QSet<QString>{"Kassa", "Bar"}));
    QList<DiscoveredPrinter> expected;
    for (const QString &queue : queues)
        expected.append({"system", "system:" + queue, queue});
    expected.append({"usbraw", "usbraw:" + node, "USB printer (drayversiz)"});
    EXPECT_EQ(printers, expected);
}

// Uses the real lpadmin and reads the result back through lpstat, where the recorder tests above
// look only at the arguments.
TEST_F(PrinterDiscoveryCups, InstalledQueueHasExactlyTheGivenName)
{
    struct Case
    {
        const char *what;
        QString address;
        QString name;
        bool installed;
    };
    // The order of the rows matters, because they all work on one service: the third reuses the
    // name of the second to show that the address is replaced and no second queue appears.
    const Case cases[] = {
            {"shell characters", "10.0.0.7", "Bar;$(id)|&`x`>y", true},
            {"letters beyond ASCII", "10.0.0.8", "Mətbəx-1", true},
            {"an existing queue gets the new address", "10.0.0.9", "Mətbəx-1", true},
            // lpadmin itself refuses quotes in queue names: false, and no queue.
            {"apostrophe", "10.0.0.10", "Kassa's", false},
    };
    // Grows along with the service from row to row; inserting a name again replaces its address,
    // just as the third row expects of the queue.
    QHash<QString, QString> expected;
    for (const Case &c : cases) {
        const bool installed =
                waitOrThrow(PrinterDiscovery().installNetworkPrinter(c.address, c.name));
        EXPECT_EQ(installed, c.installed) << c.what << "\n" << cupsd->errorLog().toStdString();
        if (c.installed)
            expected.insert(c.name, "socket://" + c.address + ":9100");
        // The complete table is compared after each row, so a refused name must not leave a queue
        // behind, and an install must not disturb the earlier ones.
        EXPECT_EQ(devices(), expected) << c.what;
    }
}

} // namespace
