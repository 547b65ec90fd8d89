// The cash drawer kick: through a network printer's raw port and on a serial
// line (a socat pty pair stands in for the drawer's cable).
#include "FakeRawPrinter.h"
#include "TestPeers.h"

#include "core/hardware/drawer/CashDrawerService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora::pos;

namespace {

// Builds a new service for each call, so no configuration carries over from an earlier kick. With
// no value, configure() is left out and open() runs on a service that was never configured.
// waitFor blocks the test, running an event loop, until the task has its result.
bool kick(const std::optional<CashDrawerConfig> &config)
{
    CashDrawerService drawer;
    if (config)
        drawer.configure(*config);
    return QCoro::waitFor(drawer.open());
}

TEST(CashDrawerTest, ADrawerWithoutItsAddressIsNotOpened)
{
    // Each configured case leaves out the one field its type needs. The last one carries a serial
    // path, "/dev/ttyS0", although its type is printerVia, so a drawer that fell back to the other
    // transport's field would be noticed. A port of two blanks counts as no port.
    const QList<QPair<const char *, std::optional<CashDrawerConfig>>> cases{
            {"no configuration", std::nullopt},
            {"serial without a port", CashDrawerConfig{CashDrawerType::serial, {}, 9100, {}}},
            {"serial with a blank port",
             CashDrawerConfig{CashDrawerType::serial, {}, 9100, QStringLiteral("  ")}},
            {"printer without a host",
             CashDrawerConfig{CashDrawerType::printerVia, {}, 9100, QStringLiteral("/dev/ttyS0")}},
    };
    for (const auto &[name, config] : cases) {
        // A new capture for each case, so a line logged for one case cannot satisfy the check of
        // the next.
        LogCapture log;
        EXPECT_FALSE(kick(config)) << name;
        EXPECT_FALSE(log.text().isEmpty()) << name << ": a line in the log";
    }
}

TEST(CashDrawerTest, ThePrinterGetsTheKickOnItsRawPort)
{
    FakeRawPrinter printer;
    EXPECT_TRUE(kick(CashDrawerConfig{
            CashDrawerType::printerVia, QStringLiteral("127.0.0.1"), printer.port(), {}}));
    // The fake finishes a connection on its own schedule, so the bytes are compared only after it
    // counts one as finished.
    ASSERT_TRUE(spinUntil([&] { return printer.finishedCount() == 1; }));
    // Five bytes, of which the first two are the same as in the serial kick. The last three are 30
    // 33 30 here and 00 19 FA there, so the two transports have their own expected sequences.
    EXPECT_EQ(printer.connections(), QList<QByteArray>{QByteArray("\x1B\x70\x30\x33\x30", 5)});
}

TEST(CashDrawerTest, APrinterThatNeverAnswersFailsAfterTheConnectTimeOut)
{
    FakeRawPrinter silent(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::neverAccept});
    QElapsedTimer timer;
    timer.start();
    LogCapture log;
    EXPECT_FALSE(kick(CashDrawerConfig{
            CashDrawerType::printerVia, QStringLiteral("127.0.0.1"), silent.port(), {}}));
    // The lower bound shows that the call really waited for the printer. The upper one leaves no
    // room for a second wait of that length, since twice 2500 ms is already past 4000 ms.
    EXPECT_GE(timer.elapsed(), 2500);
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(log.text().contains(QStringLiteral("timed out"))) << log.text().toStdString();
}

TEST(CashDrawerTest, AnUnknownSerialPortFailsWithTheLibrarysReason)
{
    QTemporaryDir dir;
    LogCapture log;
    // The directory is new and empty, so the path cannot exist and the system's reason is ENOENT.
    EXPECT_FALSE(kick(CashDrawerConfig{
            CashDrawerType::serial, {}, 9100, dir.filePath(QStringLiteral("ttyNOPE"))}));
    // The text of strerror depends on the locale of the machine, so the expected text is built
    // here in the same way instead of being spelled out.
    EXPECT_TRUE(log.text().contains(QString::fromLocal8Bit(strerror(ENOENT))))
            << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("libserialport: invalid argument")))
            << log.text().toStdString();
}

TEST(CashDrawerTest, APathThatIsNotASerialPortIsNotWrittenTo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    // Closing flushes the text to disk before the service is given the path, and lets the same
    // QFile be opened again for reading below.
    file.close();
    LogCapture log;
    EXPECT_FALSE(kick(CashDrawerConfig{CashDrawerType::serial, {}, 9100, path}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Equality covers both kinds of damage: a truncated file would read as empty, and one the kick
    // was appended to would be longer than "keep".
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("not a serial port")))
            << log.text().toStdString();
}

// A serial line: the drawer end of a pty pair; the test reads the other end.
class SerialLine
{
public:
    // Returns false when socat is not found, does not start, or has not made both links within the
    // time spinUntil allows. The last wait is needed because a started process has not necessarily
    // created its ptys yet.
    bool start()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            return false;
        // raw and echo=0 keep the terminal layer from translating control bytes or sending them
        // back to the writer. link= gives each end a fixed path, because the system chooses the
        // pty's own name.
        m_process.start(socat,
                        {QStringLiteral("pty,raw,echo=0,link=") + drawerEnd(),
                         QStringLiteral("pty,raw,echo=0,link=") + peerEnd()});
        if (!m_process.waitForStarted())
            return false;
        return spinUntil([&] { return QFile::exists(drawerEnd()) && QFile::exists(peerEnd()); });
    }
    // The destructor body runs before the members are destroyed, so socat is asked to end, and
    // given up to 3 s for it, while the directory with its links still exists.
    ~SerialLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString drawerEnd() const { return m_dir.filePath(QStringLiteral("drawer")); }
    QString peerEnd() const { return m_dir.filePath(QStringLiteral("peer")); }

    // What arrived at the peer end until `count` bytes are there (or 3 s).
    QByteArray read(int count)
    {
        // The peer end is opened on the first call and kept until the destructor. O_NONBLOCK lets
        // a read with nothing waiting return at once, so that the time limit below can work, and
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(peerEnd()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY);
        QByteArray out;
        spinUntil(
                [&] {
                    char buffer[64];
                    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                    // With nothing to read the result is -1, which must not reach append() as a
                    // length.
                    if (n > 0)
                        out.append(buffer, n);
                    // A count of 0 is met on the first pass, so read(0) opens the line and returns
                    // at once. More than count bytes can come back, up to a full buffer at a time,
                    // so surplus bytes show up in the caller's comparison.
                    return out.size() >= count;
                },
                3000);
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_fd = -1;
};

TEST(CashDrawerTest, TheSerialKickArrivesAndTheNextKickCanOpenThePortAgain)
{
    SerialLine line;
    if (!line.start())
        GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
    // Open the peer end first so nothing written is lost.
    EXPECT_EQ(line.read(0), QByteArray());
    CashDrawerService drawer;
    drawer.configure(CashDrawerConfig{CashDrawerType::serial, {}, 9100, line.drawerEnd()});
    // The length has to be given because the third byte is zero; measured as a C string, the kick
    // would end after two bytes.
    const QByteArray kickBytes("\x1B\x70\x00\x19\xFA", 5);
    ASSERT_TRUE(QCoro::waitFor(drawer.open()));
    EXPECT_EQ(line.read(5), kickBytes);
    // The same service kicks again without another configure(), so the configuration must outlast
    // the first open().
    ASSERT_TRUE(QCoro::waitFor(drawer.open()));
    EXPECT_EQ(line.read(5), kickBytes);
}

} // namespace

namespace {

TEST(CashDrawerPorts, OnlySerialLinesOfThisSystemAreOffered)
{
    // "/dev/ttyS0" is listed twice and expected once, at its first place. "/dev/ttyUSB0x" shows
    // that the whole name has to match, and "/dev/ttyS12" that a number of two digits does.
    const QStringList reported{"/dev/ttyS0",    "/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyS0",
                               "/dev/ttyAMA0",  "/dev/pts/3",   "/dev/tty1",    "COM3",
                               "/dev/ttyUSB0x", "/dev/ttyS12"};
    EXPECT_EQ(CashDrawerService::serialPortNames(reported),
              (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyS12"}));
}

TEST(CashDrawerPorts, TheLibraryListIsReadAndFiltered)
{
    const QStringList ports = QCoro::waitFor(CashDrawerService::serialPorts());
    // What is attached differs between machines, so no names are expected. Filtering the list a
    // second time must change nothing, which also holds for an empty list.
    EXPECT_EQ(CashDrawerService::serialPortNames(ports), ports);
}

} // namespace
