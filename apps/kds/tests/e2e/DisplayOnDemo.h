/*
 * Starts a back end process for each test, builds the display's services on its address and opens
 * the real window over them. The window's pages use the services and the services talk to the
 * process, so TearDown takes them apart in the opposite order. A derived fixture that overrides
 * SetUp or TearDown has to call these too, and drops its own helpers before the base TearDown.
 */
#pragma once

#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "platform/storage/InMemorySecureStore.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/board/KdsScreen.h"
#include "ui/stoplist/StopListScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"
#include "TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The display over a demo back end of its own, not signed in yet: its
// services, and its window at the reference size with the board and the stop
// list registered as the program registers them, shown.
class DisplayOnDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        demo = std::make_unique<DemoBackendProcess>();
        // A failure here returns from this function only, with services and window still null; a
        // derived SetUp must check HasFatalFailure() before it goes on.
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        velmora::kds::KdsServices::Options options;
        options.apiBase = demo->baseUrl();
        // Derived from the same base address, so requests and events come from one process.
        options.realtimeOrigin = velmora::kds::realtimeUrlOf(demo->baseUrl());
        // Kept in memory, so no sign-in carries over from one test to the next.
        options.secureStore = std::make_unique<velmora::platform::InMemorySecureStore>();
        services = std::make_unique<velmora::kds::KdsServices>(std::move(options));
        velmora::uikit::applyThemeToApplication(velmora::kds::AppTheme::dark());
        window = std::make_unique<velmora::kds::KdsApp>(velmora::kds::kdsAppDeps(*services));
        // The page is built when this callback runs, and its stop list action keeps a reference to
        // the router, which must outlive the screen.
        window->setPage(velmora::kds::routes::kBoard,
                        [this](velmora::kds::KdsRouter &router) -> QWidget * {
                            return new velmora::kds::KdsScreen(
                                    {.controller = services->controller(),
                                     .auth = services->auth(),
                                     .openStopList = [&router] {
                                         router.push(velmora::kds::routes::kStopList);
                                     }});
                        });
        window->setPage(
                velmora::kds::routes::kStopList,
                [this](velmora::kds::KdsRouter &router) -> QWidget * {
                    return new velmora::kds::StopListScreen(
                            {.service = services->stopList(), .back = [&router] { router.pop(); }});
                });
        window->resize(velmora::kds::AppTheme::kReferenceWidth,
                       velmora::kds::AppTheme::kReferenceHeight);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, because its pages hold the controller and the sign-in service.
        window.reset();
        // Null when SetUp stopped at its check. Otherwise the controller is stopped first, then
        // detached tasks get up to 10 seconds to end while the services they may use still exist.
        if (services) {
            services->controller().stop();
            (void)QTest::qWaitFor([] { return velmora::platform::detachedTasksRunning() == 0; },
                                  10000);
        }
        services.reset();
        demo.reset();
        TempHomeTest::TearDown();
    }

    // Declared in the order they depend on each other, so plain destruction would also run window,
    // services, process.
    std::unique_ptr<DemoBackendProcess> demo;
    std::unique_ptr<velmora::kds::KdsServices> services;
    std::unique_ptr<velmora::kds::KdsApp> window;
};
