// The window mode and the two interface scales of this computer: what stored
// values read as, what a change stores and announces, and the screen's
// buttons, slider, chips and reset on the real widgets.
#include "TempHome.h"

#include "core/settings/DisplayServices.h"
#include "platform/storage/PreferenceStore.h"
#include "features/display/UiScaleSettingsScreen.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

using DisplayServicesTest = TempHomeTest;
using UiScaleScreenTest = TempHomeTest;

// Runs the event loop until the task ends, so the line after a call sees its finished result.
void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

TEST_F(DisplayServicesTest, StoredValuesReadClampedAndUnknownWordsMeanAuto)
{
    struct Case
    {
        const char *name;
        // nullopt leaves the key out of the store, which is a different case from storing a value
        // that cannot be used.
        std::optional<QVariant> font;
        std::optional<QVariant> mode;
        double expectedFont;
        DisplayMode expectedMode;
    };
    // The accepted range is 0.8 to 1.4: 2.0 comes back as 1.4 and 0.5 as 0.8, while text that is
    // no number falls back to 1.0. Mode words must match exactly, so "Window" with a capital reads
    // as maximized, like a missing or unknown word.
    const Case cases[] = {
            {"nothing stored", std::nullopt, std::nullopt, 1.0, DisplayMode::maximized},
            {"2.0 reads as the largest", 2.0, QStringLiteral("fullscreen"), 1.4,
             DisplayMode::fullscreen},
            {"0.5 reads as the smallest", 0.5, QStringLiteral("window"), 0.8, DisplayMode::window},
            {"a word is no scale", QStringLiteral("big"), QStringLiteral("auto"), 1.0,
             DisplayMode::maximized},
            {"not a number", QStringLiteral("nan"), QStringLiteral("Window"), 1.0,
             DisplayMode::maximized},
            {"in range", 1.15, QStringLiteral("kiosk"), 1.15, DisplayMode::maximized},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys go first, or a case that stores nothing would read the values of the case
        // before it.
        PreferenceStore::remove(PreferenceKeys::kUiFontScale);
        PreferenceStore::remove(PreferenceKeys::kDisplayMode);
        if (c.font)
            ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kUiFontScale, *c.font));
        if (c.mode)
            ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kDisplayMode, *c.mode));
        // A new object for each case, so the values come from the store and not from an earlier
        // read.
        DeviceDisplay display;
        run(display.initDisplay());
        run(display.initUiScale());
        EXPECT_DOUBLE_EQ(display.uiFontScale(), c.expectedFont);
        // No case writes the icon scale, so it stays at its default whatever the font scale reads
        // as.
        EXPECT_DOUBLE_EQ(display.uiIconScale(), 1.0);
        EXPECT_EQ(display.displayMode(), c.expectedMode);
        // Reading never rewrites what is stored.
        if (c.font)
            EXPECT_EQ(PreferenceStore::value(PreferenceKeys::kUiFontScale), *c.font);
    }
}

TEST_F(DisplayServicesTest, AChangeIsStoredBeforeItIsAnnouncedAndTheNextStartReadsIt)
{
    DeviceDisplay display;
    run(display.initDisplay());
    run(display.initUiScale());
    QList<QVariant> storedWhenAnnounced;
    // Reads the store inside the signal handler, which records what was already written at the
    // moment of the announcement.
    QObject::connect(&display, &DisplayInterface::uiIconScaleChanged, [&](double) {
        storedWhenAnnounced << PreferenceStore::value(PreferenceKeys::kUiIconScale);
    });
    QSignalSpy modes(&display, &DisplayInterface::displayModeChanged);
    // Above the range on purpose: 1.7 is cut to 1.4, and 1.4 is what must be stored and announced.
    run(display.setUiIconScale(1.7));
    run(display.setUiFontScale(1.2));
    run(display.setDisplayMode(DisplayMode::window));
    run(display.setDisplayMode(DisplayMode::window));
    // A single entry of 1.4 shows two things: the signal came once, and the clamped value was in
    // the store by then.
    EXPECT_EQ(storedWhenAnnounced, QList<QVariant>{1.4});
    EXPECT_EQ(modes.count(), 2) << "the chosen mode again is applied again";
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kDisplayMode), QStringLiteral("window"));

    // A second object stands for the next start; it shares nothing with the first but the stored
    // preferences.
    DeviceDisplay next;
    run(next.initDisplay());
    run(next.initUiScale());
    EXPECT_EQ(next.displayMode(), DisplayMode::window);
    EXPECT_DOUBLE_EQ(next.uiIconScale(), 1.4);
    EXPECT_DOUBLE_EQ(next.uiFontScale(), 1.2);
}

// The settings screen on a real DeviceDisplay, with helpers that find its widgets by object name.
// The scales are loaded before the screen is built, so it opens on the stored values.
class ScreenFixture
{
public:
    ScreenFixture()
    {
        run(display.initDisplay());
        run(display.initUiScale());
        screen = std::make_unique<UiScaleSettingsScreen>(display, [] {});
        screen->resize(1366, 768);
        screen->show();
    }
    QWidget *card(const char *name) { return screen->findChild<QWidget *>(name); }
    // Searches inside one card, because the font and icon cards use the same names for their inner
    // widgets. A wrong card name gives null, which is dereferenced here.
    QToolButton *button(const char *cardName, const char *name)
    {
        return card(cardName)->findChild<QToolButton *>(name);
    }
    QString percent(const char *cardName)
    {
        return card(cardName)->findChild<DataLabel *>("scalePercent")->text();
    }

    // Declared before the screen, so it is destroyed after the screen that was built on it.
    DeviceDisplay display;
    std::unique_ptr<UiScaleSettingsScreen> screen;
};

TEST_F(UiScaleScreenTest, PlusAndMinusStepByFiveAndStopAtTheEnds)
{
    ScreenFixture f;
    QToolButton *plus = f.button("uiFontScaleCard", "scaleEnlarge");
    // Seven steps of 5 from 100 give 135, one short of the upper end, so the button must still be
    // enabled.
    for (int i = 0; i < 7; ++i)
        plus->click();
    EXPECT_EQ(f.percent("uiFontScaleCard"), QStringLiteral("135%"));
    EXPECT_TRUE(plus->isEnabled());
    // The eighth step reaches 140, the largest scale, and disables the button.
    plus->click();
    EXPECT_DOUBLE_EQ(f.display.uiFontScale(), 1.4);
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceKeys::kUiFontScale).toDouble(), 1.4);

    QToolButton *minus = f.button("uiIconScaleCard", "scaleShrink");
    // Four clicks already bring 100 down to 80; the other two must change nothing.
    for (int i = 0; i < 6; ++i)
        minus->click();
    EXPECT_EQ(f.percent("uiIconScaleCard"), QStringLiteral("80%"));
    EXPECT_FALSE(minus->isEnabled());

    // The slider moves in the same steps and follows the buttons.
    auto *slider = f.card("uiIconScaleCard")->findChild<QSlider *>("scaleSlider");
    // Position 0 is the smallest scale, 80 %, and each position adds 5: position 5 is 80 + 25 =
    // 105 %.
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(5);
    EXPECT_DOUBLE_EQ(f.display.uiIconScale(), 1.05);
    EXPECT_EQ(f.percent("uiIconScaleCard"), QStringLiteral("105%"));

    // Reset: both back to 100 %, stored as 1.0.
    f.screen->findChild<QPushButton *>("uiScaleReset")->click();
    // Waits for both scales, for up to two seconds, since the reset need not be finished when
    // click() returns.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return f.display.uiFontScale() == 1.0 && f.display.uiIconScale() == 1.0; },
            2000));
    // A removed key would read as 0.0 here, so this also shows that the reset writes the default.
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceKeys::kUiFontScale).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceKeys::kUiIconScale).toDouble(), 1.0);
    EXPECT_EQ(f.percent("uiFontScaleCard"), QStringLiteral("100%"));
}

TEST_F(UiScaleScreenTest, TheChipsChooseTheModeAndThePreviewFollowsTheScales)
{
    ScreenFixture f;
    auto *windowChip = f.screen->findChild<QPushButton *>("uiModeWindow");
    auto *autoChip = f.screen->findChild<QPushButton *>("uiModeAuto");
    EXPECT_TRUE(chipChosen(autoChip));
    // Attached after the start-up load, so it counts the changes made by the clicks below.
    QSignalSpy modes(&f.display, &DisplayInterface::displayModeChanged);
    windowChip->click();
    EXPECT_TRUE(chipChosen(windowChip));
    EXPECT_FALSE(chipChosen(autoChip));
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kDisplayMode), QStringLiteral("window"));
    windowChip->click();
    // The second click chose the mode already in force and is still announced, as with
    // setDisplayMode itself.
    EXPECT_EQ(modes.count(), 2);

    // Looks the label up on each call, so it reads the current font even if the preview replaces
    // its widgets.
    const auto titlePx = [&] {
        return f.screen->findChild<DataLabel *>("uiPreviewTitle")->font().pixelSize();
    };
    EXPECT_EQ(titlePx(), 16);
    run(f.display.setUiFontScale(1.25));
    // 16 pixels at scale 1.0 times 1.25 is 20.
    EXPECT_EQ(titlePx(), 20);
    run(f.display.setUiIconScale(1.4));
    // 42 is 30 times 1.4. The size is taken in device-independent pixels, so the screen's pixel
    // ratio does not alter it.
    EXPECT_EQ(
            f.screen->findChild<QLabel *>("uiPreviewProductIcon")->pixmap().deviceIndependentSize(),
            QSizeF(42, 42));
}

} // namespace
