// The theme screen on the real widgets: the five offered themes with the
// current one marked, a tap stores and applies the tapped one (the same one
// again too), a refused store changes nothing, an unoffered current theme
// marks no card.
#include "TempHome.h"
#include "core/app/TerminalServices.h"
#include "TestPaths.h"

#include "theme/AppTheme.h"
#include "core/app/TerminalServices.h"
#include "core/theme/ThemeService.h"
#include "features/themesettings/ThemeSettingsScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::theme;

namespace {

class ThemeSettingsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        appRestartHook = nullptr;
        AppTheme::setVariant(ThemeVariant::orvanta);
        appRestartHook = [this] { ++restarts; };
    }
    void TearDown() override
    {
        screen.reset();
        appRestartHook = nullptr;
        AppTheme::setVariant(ThemeVariant::orvanta);
        TempHomeTest::TearDown();
    }
    void open()
    {
        screen = std::make_unique<ThemeSettingsScreen>(ThemeSettingsSources{
                .variants = TerminalServices::current().themeVariant(), .back = {}});
        screen->resize(1366, 768);
        screen->show();
    }
    ThemeCard *card(ThemeVariant variant) const
    {
        return screen->findChild<ThemeCard *>(QStringLiteral("themeCard_")
                                              + themeVariantId(variant));
    }
    QStringList marked() const
    {
        QStringList ids;
        for (ThemeCard *c : screen->findChildren<ThemeCard *>())
            if (c->isVisible() && c->isCurrent())
                ids << themeVariantId(c->variant());
        return ids;
    }
    static QVariant stored() { return QSettings().value(QStringLiteral("theme_variant")); }

    int restarts = 0;
    std::unique_ptr<ThemeSettingsScreen> screen;
};

TEST_F(ThemeSettingsTest, ATappedThemeIsStoredAppliedAndMarked)
{
    open();
    QStringList order;
    for (ThemeCard *c : screen->findChildren<ThemeCard *>())
        order << themeVariantId(c->variant());
    EXPECT_EQ(order, (QStringList{"orvanta", "corvel", "obsidian", "kontrast", "espresso"}));
    EXPECT_EQ(marked(), QStringList{"orvanta"});

    struct Case
    {
        ThemeVariant tapped;
        int restarts;
    };
    const Case cases[] = {
            {ThemeVariant::espresso, 1},
            {ThemeVariant::espresso, 2}, // the same again: stored and applied again
            {ThemeVariant::kontrast, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(themeVariantId(c.tapped).toStdString());
        QTest::mouseClick(card(c.tapped), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return restarts == c.restarts; }, 5000));
        EXPECT_EQ(AppTheme::variant(), c.tapped);
        EXPECT_EQ(stored().toString(), themeVariantId(c.tapped));
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return marked() == QStringList{themeVariantId(c.tapped)}; }, 5000));
    }
}

TEST_F(ThemeSettingsTest, ARefusedStoreKeepsTheThemeAndItsMark)
{
    // A folder where the preference file should be makes every write fail.
    const QString file = QSettings().fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    open();
    screen->choose(ThemeVariant::obsidian);
    QTest::qWait(50);
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
    EXPECT_EQ(marked(), QStringList{"orvanta"});
    EXPECT_EQ(restarts, 0);
    QDir(file).removeRecursively();
}

TEST_F(ThemeSettingsTest, AThemeThePickerDoesNotOfferMarksNoCard)
{
    AppTheme::setVariant(ThemeVariant::darkMode);
    open();
    EXPECT_EQ(screen->findChildren<ThemeCard *>().size(), 5);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(card(ThemeVariant::darkMode), nullptr);
}

// The colour dots keep their shape on every theme: their outline stands out
// on the card at 3:1, so a black dot on a dark card does not vanish.
TEST_F(ThemeSettingsTest, EverySwatchHasAnOutlineThatStandsOutOnTheCard)
{
    for (ThemeVariant variant : kAllThemeVariants) {
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        AppTheme::setVariant(variant);
        open();
        QApplication::processEvents();
        const QList<QLabel *> dots = screen->findChildren<QLabel *>(QStringLiteral("themeSwatch"));
        ASSERT_EQ(dots.size(), 15);
        const QColor card = AppTheme::surface();
        for (QLabel *dot : dots) {
            const QImage disc = dot->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            // The top of the ring, composed over the card as it is shown.
            QColor ring = card;
            int strongest = -1;
            for (int x = 0; x < disc.width(); ++x) {
                const QColor seen = disc.pixelColor(x, 0);
                if (seen.alpha() > strongest) {
                    strongest = seen.alpha();
                    ring = AppTheme::mix(card, QColor(seen.red(), seen.green(), seen.blue()),
                                         seen.alphaF());
                }
            }
            EXPECT_GE(AppTheme::contrast(ring, card), 3.0) << ring.name().toStdString();
        }
        if (variant == ThemeVariant::obsidian) {
            const QString out = testOutputPath(QStringLiteral("screens"));
            QDir().mkpath(out);
            EXPECT_TRUE(screen->grab().save(out + QStringLiteral("/theme_settings_obsidian.png")));
        }
        screen.reset();
    }
}

} // namespace
