/*
 * Builds the fatal error page and checks only the details text's start and end, leaving the OS
 * description free.
 */
#include "ui/startup/FatalErrorPage.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

TEST(FatalErrorPageText, ShowsOsErrorAndStack)
{
    FatalErrorPage page("no database", "#0 open");
    EXPECT_EQ(page.windowTitle(), "Velmora — Xəta");
    EXPECT_TRUE(page.detailsText().startsWith("OS: "));
    EXPECT_TRUE(page.detailsText().endsWith("\n\nError: no database\n\nStack:\n#0 open"));
}
