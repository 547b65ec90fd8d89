/*
 * Runs applyHardwareKeys against an in-memory settings map and records the printer and drawer
 * configurations it hands over. Each case goes through apply, which feeds the map in as an
 * asynchronous lookup and waits for completion, so the recorder can be inspected straight
 * afterwards.
 */
#include "core/startup/HardwareKeys.h"

#include <QCoroTask>
#include <QMap>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {
class RecordingPeripherals : public PeripheralsInterface
{
public:
    // Stays empty until configurePrinter is called, which lets a test tell "never configured" from
    // "configured with defaults".
    std::optional<PrinterConfig> printer;
    std::optional<CashDrawerConfig> drawer;
    void configurePrinter(const PrinterConfig &c) override { printer = c; }
    void configureDrawer(const CashDrawerConfig &c) override { drawer = c; }
    QCoro::Task<> loadPrintJournal() override { co_return; }
    QCoro::Task<> startWaiterPrinterDevice() override { co_return; }
};

void apply(const QMap<QString, QString> &stored, RecordingPeripherals &out)
{
    // waitFor blocks until the task finishes, so the lambda holding the captured map outlives the
    // coroutines that read it.
    QCoro::waitFor(applyHardwareKeys(
            [stored](QString key) -> QCoro::Task<std::optional<QString>> {
                if (stored.contains(key))
                    co_return stored.value(key);
                // An absent key yields nullopt, while a stored empty string is returned as a
                // value.
                co_return std::nullopt;
            },
            out));
}
} // namespace

TEST(HardwareKeys, NothingWithoutAPrinterHost)
{
    // Both an absent and an empty host must configure nothing, even when a drawer type is stored.
    for (const auto &stored :
         {QMap<QString, QString>{},
          QMap<QString, QString>{{"printer_host", ""}, {"drawer_type", "serial"}}}) {
        RecordingPeripherals out;
        apply(stored, out);
        EXPECT_FALSE(out.printer);
        EXPECT_FALSE(out.drawer);
    }
}

TEST(HardwareKeys, PortWidthAndDrawerType)
{
    struct Case
    {
        QMap<QString, QString> stored;
        int port;
        int width;
        CashDrawerType drawer;
    };
    // A missing or non-numeric port such as "abc" gives 9100, a missing width gives 80, and an
    // unrecognised drawer type such as "usb" gives printerVia.
    const Case cases[] = {
            {{{"printer_host", "10.0.0.9"}}, 9100, 80, CashDrawerType::printerVia},
            {{{"printer_host", "10.0.0.9"}, {"printer_port", "abc"}, {"printer_paper_width", "58"}},
             9100,
             58,
             CashDrawerType::printerVia},
            {{{"printer_host", "10.0.0.9"}, {"printer_port", "9200"}, {"drawer_type", "serial"}},
             9200,
             80,
             CashDrawerType::serial},
            {{{"printer_host", "10.0.0.9"}, {"drawer_type", "usb"}},
             9100,
             80,
             CashDrawerType::printerVia},
    };
    for (const Case &c : cases) {
        RecordingPeripherals out;
        apply(c.stored, out);
        // ASSERT stops the test here, since the lines below dereference the optional.
        ASSERT_TRUE(out.printer);
        EXPECT_EQ(out.printer->host, "10.0.0.9");
        EXPECT_EQ(out.printer->port, c.port);
        EXPECT_EQ(out.printer->paperWidth, c.width);
        ASSERT_TRUE(out.drawer);
        EXPECT_EQ(out.drawer->type, c.drawer);
        EXPECT_EQ(out.drawer->host, "10.0.0.9");
        EXPECT_EQ(out.drawer->port, c.port);
    }
}
