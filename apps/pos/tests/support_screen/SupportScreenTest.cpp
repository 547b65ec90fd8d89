// The support screen on the real widgets: the remote tool started from a
// trusted place (a root-owned folder) or its download page opened instead,
// each with its toast; the contact opened on every press; the number shown.
#include "TempHome.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/support/SupportLauncher.h"
#include "features/support/SupportSettingsScreen.h"
#include "platform/i18n/keys/sup.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Joins the texts of all labels in the current toast with "|". Without a toast the result is
// empty, so tests also use it to wait until one appears.
QString supportToast()
{
    QWidget *toast = TopToast::current();
    if (!toast)
        return {};
    QStringList texts;
    for (auto *label : toast->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}

class SupportScreenTest : public TempHomeTest
{
protected:
    // The launcher has to exist before the screen, which is given a reference to it. Opening again
    // replaces the launcher, so an earlier screen must be gone by then.
    void open(const QStringList &programPaths)
    {
        launcher = std::make_unique<SupportLauncher>(
                SupportLauncher::Config{"+994 50 123 45 67", "https://chat.example/",
                                        "https://tool.example/download", programPaths},
                [this](const QUrl &url) {
                    opened << url.toString();
                    return true;
                },
                [this](const QString &program) {
                    started << program;
                    return true;
                });
        screen = std::make_unique<SupportSettingsScreen>(
                SupportSettingsSources{.launcher = *launcher, .back = {}});
        screen->resize(1366, 768);
        screen->show();
    }
    // Finds the button by its object name and clicks it. The name must belong to a button on the
    // open screen, since the result is used without a null check.
    void press(const char *name)
    {
        screen->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }

    // The launcher's callbacks write into these two lists. The screen is declared after the
    // launcher and so is destroyed before it, which keeps its reference valid to the end.
    QStringList opened;
    QStringList started;
    std::unique_ptr<SupportLauncher> launcher;
    std::unique_ptr<SupportSettingsScreen> screen;
};

TEST_F(SupportScreenTest, TheRemoteToolStartsOnlyFromATrustedPlaceElseItsPageOpens)
{
    // A stand-in tool in a folder only its owner can write: trusted when that
    // owner is root (the test runs as root on the build machines).
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("anydesk"));
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Decides what the first case expects: run as root the tool is started, under another account
    // the same path leads to the download page.
    const bool rootOwned = QFileInfo(tool).ownerId() == 0;

    struct Case
    {
        const char *name;
        QStringList paths;
        bool starts;
    };
    // The first case lists a missing path ahead of the tool, so the launcher has to go on to the
    // next path instead of giving up.
    const Case cases[] = {
            {"a trusted stand-in", {QStringLiteral("/nonexistent/anydesk"), tool}, rootOwned},
            {"nothing installed", {QStringLiteral("/nonexistent/anydesk")}, false},
            {"a relative name", {QStringLiteral("anydesk")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        started.clear();
        open(c.paths);
        press("supportRemote_action");
        // The toast may come after the click has returned, so the lists are checked once it is
        // there.
        ASSERT_TRUE(QTest::qWaitFor([] { return !supportToast().isEmpty(); }, 3000));
        if (c.starts) {
            EXPECT_EQ(started, QStringList{tool});
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_TRUE(supportToast().contains(t(tr::supAnydeskOpened)));
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(opened, QStringList{"https://tool.example/download"});
            EXPECT_TRUE(supportToast().contains(t(tr::supAnydeskMissing)));
        }
        // The screen must go before the next open() replaces the launcher it refers to.
        screen.reset();
        // The next round waits for a toast with text, and one left over from this round would end
        // that wait too early.
        TopToast::showSnack(nullptr, SnackBar{});
    }
}

TEST_F(SupportScreenTest, EveryContactPressOpensTheChatAndTheNumberIsShown)
{
    open({});
    // The screen shows the number with its spaces, as configured, while the chat link below
    // carries the digits alone.
    EXPECT_EQ(screen->findChild<DataLabel *>(QStringLiteral("supportPhone"))->text(),
              t(tr::supPhonePrefix) + QStringLiteral(" +994 50 123 45 67"));
    press("supportContact_action");
    press("supportContact_action");
    // Both presses come without a pause between them. If the second were dropped while the first
    // is still being handled, this wait would run out with one address.
    ASSERT_TRUE(QTest::qWaitFor([this] { return opened.size() == 2; }, 3000));
    EXPECT_EQ(opened, QStringList(2, QStringLiteral("https://chat.example/994501234567")));
}

} // namespace
