#include "core/app/TerminalServices.h"
#include "core/checkout/CartSend.h"
#include "core/orders/OrderService.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/InMemorySecureStore.h"

#include "PrivateSecretService.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/TestSellingData.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// Every test program of the terminal runs its tests over one TerminalServices,
// made before the first test (the application object exists by then) and torn
// down after the last, as `main` does for the program. Outside a private Secret
// Service session the secure store is an in-memory one, so no test reaches the
// keyring of the person running the tests; the tests of the real store run
// inside such a session and get the operating system's store there.
namespace {

// Nothing a test program does reaches the operator's real server (the print
// audit, the event alerts, a refresh started on its own): unless the program
// points the terminal somewhere, its server is a loopback port nobody listens
// on. Set before any service reads it.
[[maybe_unused]] const bool g_localServerOnly = [] {
    if (qEnvironmentVariable("VELMORA_SERVER_URL").trimmed().isEmpty())
        qputenv("VELMORA_SERVER_URL", "http://127.0.0.1:1");
    return true;
}();

class TerminalServicesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        TerminalServices::Options options;
        if (!insidePrivateSecretService())
            options.secureStore = std::make_unique<InMemorySecureStore>();
        m_services = std::make_unique<TerminalServices>(std::move(options));
    }

    void TearDown() override { m_services.reset(); }

private:
    std::unique_ptr<TerminalServices> m_services;
};

// The services outlive the tests, but each test has a home of its own that goes
// when it ends. The backup file's place is looked up again in the next test's
// home, so a write that comes late never brings back an earlier test's home
// (left behind in the temporary folder) nor reads that test's values.
class BackupFollowsTheHome : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &) override { programBackup().resetForTests(); }
};

[[maybe_unused]] const bool g_backupFollowsTheHome = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new BackupFollowsTheHome);
    return true;
}();

// GoogleTest owns the environment and runs it inside RUN_ALL_TESTS.
[[maybe_unused]] ::testing::Environment *const g_environment =
        ::testing::AddGlobalTestEnvironment(new TerminalServicesEnvironment);

} // namespace

std::unique_ptr<CartSend> makeTestCartSend(CartNotifier &cart)
{
    return TerminalServices::current().makeCartSend(cart);
}

OrderReceipts::PrintPeers programPrintPeers()
{
    return TerminalServices::current().printPeers();
}

KitchenSend::Peers programKitchenPeers()
{
    const OrderReceipts::PrintPeers program = programPrintPeers();
    return {.events = program.events,
            .directPrinter = program.directPrinter,
            .dispatch = program.dispatch};
}
