/*
 * Drives the switch with real mouse and key events, and checks its state together with the toggled
 * signals.
 */
#include "uikit/ToggleSwitch.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::uikit;

TEST(ToggleSwitchTest, TapsAndSpaceToggleItWhileEnabledOnly)
{
    ToggleSwitch toggle;
    toggle.show();
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // Space acts on the focused button, so focus is given first.
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_FALSE(toggled.at(1).at(0).toBool());

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    // The count is still two: the disabled switch sent no signal either.
    EXPECT_EQ(toggled.size(), 2);
}
