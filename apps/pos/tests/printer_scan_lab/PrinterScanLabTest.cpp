// The network scan on a private network of its own (LanTestNetwork): raw
// printers on some hosts of the lab, a terminal on another that scans the way
// the routing screen does. Only the terminal's own network is probed, by its
// mask and never beyond the /24 around it, nothing of a public range; the
// printers found carry the hardware address the terminal's neighbour table
// learnt; a found printer installed into a print service prints there.
#include "ScanLab.h"

#include "DisposableCupsd.h"

#include "printing/PrinterDiscovery.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace scanlab;

constexpr int kScanMs = 60000;

// The lab, or a skip naming why there is none (a failure where a lab is required).
#define VELMORA_SCAN_LAB_OR_SKIP(network) \
    do { \
        if (!(network).isReady()) { \
            if (LanTestNetwork::required()) \
                FAIL() << "VELMORA_REQUIRE_NETNS=1, but " << (network).failure().toStdString(); \
            GTEST_SKIP() << "no lab network here: " << (network).failure().toStdString(); \
        } \
    } while (false)

// Every address from `first` to `last`, as text.
QStringList addressesFrom(const QString &first, const QString &last)
{
    QStringList all;
    for (quint32 a = QHostAddress(first).toIPv4Address(); a <= QHostAddress(last).toIPv4Address();
         ++a)
        all.append(QHostAddress(a).toString());
    return all;
}

QStringList textsOf(const QJsonValue &array)
{
    QStringList texts;
    for (const QJsonValue &value : array.toArray())
        texts.append(value.toString());
    return texts;
}

std::string jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

class PrinterScanLabTest : public ::testing::Test
{
protected:
    void SetUp() override { VELMORA_SCAN_LAB_OR_SKIP(network); }

    const LanTestNetwork::Host *host(const QString &address, int prefix)
    {
        const LanTestNetwork::Host *made = network.addHost(address, prefix);
        if (!made)
            ADD_FAILURE() << network.failure().toStdString();
        return made;
    }
    // A raw printer listening on port 9100 at `address`; null when it could not start.
    LabProgram *printerAt(const QString &address, int prefix = 24)
    {
        const LanTestNetwork::Host *at = host(address, prefix);
        if (!at)
            return nullptr;
        m_programs.push_back(std::make_unique<LabProgram>(network, *at, kPrinterRole, QString(),
                                                          LabProgram::Entry::lab));
        LabProgram *printer = m_programs.back().get();
        m_hardware.insert(address, network.hardwareAddress(*at));
        if (!printer->waitFor("@started", kScanMs)) {
            ADD_FAILURE() << "the printer at " << address.toStdString() << " did not start:\n"
                          << printer->output().toStdString();
            return nullptr;
        }
        return printer;
    }
    LabProgram *scannerAt(const QString &address, int prefix, const QString &install = {},
                          LabProgram::Entry entry = LabProgram::Entry::lab)
    {
        const LanTestNetwork::Host *at = host(address, prefix);
        if (!at)
            return nullptr;
        m_programs.push_back(
                std::make_unique<LabProgram>(network, *at, kScannerRole, install, entry));
        return m_programs.back().get();
    }
    // The hardware address of the printer at `address`, as the lab made it.
    QString hardwareOf(const QString &address) const { return m_hardware.value(address); }
    // Printers at .20 and .30 of 10.77.0.0/24, a silent host at .40, and
    // printers on the same wire outside that network, which the terminals
    // could reach: one of the /16 around it and one of a public range.
    void setUpTheRestaurant()
    {
        for (const QString &address :
             {QStringLiteral("10.77.0.20"), QStringLiteral("10.77.0.30"),
              QStringLiteral("10.77.1.20"), QStringLiteral("172.40.0.20")}) {
            ASSERT_TRUE(printerAt(address));
            ASSERT_FALSE(hardwareOf(address).isEmpty());
        }
        ASSERT_TRUE(host(QStringLiteral("10.77.0.40"), 24));
    }

    LanTestNetwork network; // the last to go: everything in it goes with it

private:
    std::vector<std::unique_ptr<LabProgram>> m_programs;
    QHash<QString, QString> m_hardware;
};

TEST_F(PrinterScanLabTest, FindsThePrintersOfItsOwnNetworkOnly)
{
    setUpTheRestaurant();
    const auto found = [this](const QString &address) {
        return QJsonObject{
                {"type", "network"},
                {"target", QStringLiteral("network:%1:9100").arg(address)},
                {"label", QStringLiteral("Şəbəkə: %1 · %2").arg(address, hardwareOf(address))}};
    };
    struct Case
    {
        const char *what;
        QString address;
        int prefix;
        QStringList probed;
        QJsonArray found;
    };
    const Case cases[] = {
            {"the /24 of the terminal",
             "10.77.0.10",
             24,
             addressesFrom("10.77.0.1", "10.77.0.254"),
             {found("10.77.0.20"), found("10.77.0.30")}},
            {"a /28: its 14 hosts",
             "10.77.0.18",
             28,
             addressesFrom("10.77.0.17", "10.77.0.30"),
             {found("10.77.0.20"), found("10.77.0.30")}},
            {"a /16 narrowed to the /24 around the terminal",
             "10.77.0.10",
             16,
             addressesFrom("10.77.0.1", "10.77.0.254"),
             {found("10.77.0.20"), found("10.77.0.30")}},
            {"a public range: nothing", "172.40.0.5", 24, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LabProgram *scanner = scannerAt(c.address, c.prefix);
        ASSERT_TRUE(scanner);
        ASSERT_TRUE(scanner->waitFor("@done", kScanMs)) << scanner->output().toStdString();
        const QJsonObject scan = scanner->saidObject("@scan");
        QStringList probed = textsOf(scan.value("probed"));
        // Each host once.
        EXPECT_EQ(probed.size(), c.probed.size());
        probed.sort();
        QStringList expected = c.probed;
        expected.sort();
        EXPECT_EQ(probed.join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_EQ(jsonText(scan.value("found").toArray()), jsonText(c.found));
    }
}

TEST_F(PrinterScanLabTest, AFoundPrinterIsInstalledIntoThePrintServiceAndPrintsThere)
{
    if (!LanTestNetwork::canStartKeepingUser())
        GTEST_SKIP() << "the print service in the lab runs its device programs as \"lp\", "
                        "which only the machine's root can start there";
    if (!DisposableCupsd::missingReason().isEmpty())
        GTEST_SKIP() << DisposableCupsd::missingReason().toStdString();
    LabProgram *printer = printerAt(QStringLiteral("10.77.0.20"));
    ASSERT_TRUE(printer);
    LabProgram *terminal = scannerAt(QStringLiteral("10.77.0.10"), 24, QStringLiteral("10.77.0.20"),
                                     LabProgram::Entry::keepingUser);
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(terminal->waitFor("@done", kScanMs)) << terminal->output().toStdString();
    const QJsonArray found = terminal->saidObject("@scan").value("found").toArray();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().toObject().value("target"), "network:10.77.0.20:9100");

    const QJsonObject install = terminal->saidObject("@install");
    const std::string log = QJsonDocument(install).toJson().toStdString();
    EXPECT_TRUE(install.value("installed").toBool()) << log;
    EXPECT_TRUE(install.value("queues").toString().contains(
            "Velmora-10-77-0-20: socket://10.77.0.20:9100"))
            << log;
    EXPECT_TRUE(install.value("printed").toBool()) << log;
    EXPECT_TRUE(install.value("queueEmptied").toBool()) << log;
    ASSERT_TRUE(printer->waitFor("@job", kScanMs)) << printer->output().toStdString() << log;
    const QByteArray printed = QByteArray::fromBase64(*printer->said("@job"));
    EXPECT_TRUE(printed.contains("TEST CAP")) << printed.toStdString();
    // It stops its print service as it ends.
    EXPECT_TRUE(terminal->ended(10000));
}

} // namespace
