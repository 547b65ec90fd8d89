/*
 * Ties one shared print service to GoogleTest's global set-up and tear-down. install() only
 * registers the environment, so it must run before RUN_ALL_TESTS; SetUp then fills the service and
 * the failure text that running() and whyNot() read.
 */
#include "ProgramCupsd.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<DisposableCupsd> &programService()
{
    static std::unique_ptr<DisposableCupsd> service;
    return service;
}

QString &failure()
{
    static QString text;
    return text;
}

class ProgramCupsdEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        failure() = DisposableCupsd::missingReason();
        if (!failure().isEmpty())
            return;
        programService() = std::make_unique<DisposableCupsd>();
        if (!programService()->isRunning())
            failure() = QStringLiteral("the test print service did not start: ")
                    + programService()->error();
    }
    void TearDown() override { programService().reset(); }
};

} // namespace

namespace ProgramCupsd {

// GoogleTest takes ownership of the registered environment and deletes it.
bool install()
{
    // Several files of one program may ask for it; the program gets one.
    static const bool installed = [] {
        ::testing::AddGlobalTestEnvironment(new ProgramCupsdEnvironment);
        return true;
    }();
    return installed;
}

DisposableCupsd *running()
{
    // A service that failed to start stays in the pointer until TearDown, so non-null alone does
    // not mean running.
    DisposableCupsd *service = programService().get();
    return service && service->isRunning() ? service : nullptr;
}

QString whyNot()
{
    return failure();
}

} // namespace ProgramCupsd
