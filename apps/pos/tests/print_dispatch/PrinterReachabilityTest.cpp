// Whether a configured printer answers: network printers by a TCP connect,
// bridge printers by the bridge's list; the forms it cannot judge give none.
#include "FakeBackend.h"
#include "FakeRawPrinter.h"

#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "fixtures/ProgramServices.h"

#include <QElapsedTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::printing;

namespace {

class ReachabilityTest : public ::testing::Test
{
protected:
    // The bridge client is shared by the whole program, so a test that points it at a local fake
    // has to put the default URL back, or later tests would ask a port nobody serves. TearDown
    // does this even when an assertion ends the test early.
    void TearDown() override
    {
        programPrintBridge().setBaseUrl(PrintBridgeClient::defaultBaseUrl());
    }
};

// Blocks until the coroutine finishes. waitFor spins an event loop meanwhile, so fakes living in
// this thread can still answer.
std::optional<bool> check(const std::optional<QString> &target)
{
    return QCoro::waitFor(programPrinterReachability().check(target));
}

TEST_F(ReachabilityTest, TargetsAreJudgedByTheirForm)
{
    FakeRawPrinter listening;
    FakeRawPrinter refusing(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    FakeBackend bridge;
    bridge.onJson("GET", QStringLiteral("/printers"), 200,
                  QJsonObject{{"data", QJsonArray{QJsonObject{{"target", "usb:known"}}}}});
    programPrintBridge().setBaseUrl(bridge.baseUrl());

    // Blanks around a target are trimmed, and a part after the port is ignored. A missing host
    // gives no answer rather than false. The bridge is up and lists usb:known alone, so usb:other
    // is a definite false, while usbraw: and a bare queue name stay unjudged.
    const QList<QPair<std::optional<QString>, std::optional<bool>>> cases{
            {QStringLiteral(" network:127.0.0.1:%1 ").arg(listening.port()), true},
            {QStringLiteral("network:127.0.0.1:%1").arg(refusing.port()), false},
            {QStringLiteral("network:127.0.0.1:%1:extra").arg(listening.port()), true},
            {QStringLiteral("network:"), std::nullopt},
            {QStringLiteral("network::%1").arg(listening.port()), std::nullopt},
            {QStringLiteral("usb:known"), true},
            {QStringLiteral("usb:other"), false},
            {QStringLiteral("usbraw:/dev/usb/lp0"), std::nullopt},
            {QStringLiteral("POS80"), std::nullopt},
            {QStringLiteral("   "), std::nullopt},
            {std::nullopt, std::nullopt},
    };
    QElapsedTimer timer;
    timer.start();
    for (const auto &[target, expected] : cases) {
        SCOPED_TRACE(target.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(check(target), expected);
    }
    // One limit covers the whole table. It lies below the two-second connect timeout, so a single
    // target that waited it out would fail here.
    EXPECT_LT(timer.elapsed(), 1500) << "a refused connection is an answer at once";
}

TEST_F(ReachabilityTest, APrinterThatNeverAnswersIsUnreachableAfterTwoSeconds)
{
    FakeRawPrinter silent(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::neverAccept});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(check(QStringLiteral("network:127.0.0.1:%1").arg(silent.port())), false);
    // The lower bound shows that the answer came from waiting, not from a refusal; both bounds
    // leave slack around two seconds.
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(ReachabilityTest, ABridgePrinterIsUnreachableWhileTheBridgeIsDown)
{
    // Its port refuses connections and so stands in for a stopped bridge. The expected answer is
    // false, not none: a usb: target is still one the check can judge.
    FakeRawPrinter nobody(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    programPrintBridge().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(nobody.port())));
    EXPECT_EQ(check(QStringLiteral("usb:known")), false);
}

} // namespace
