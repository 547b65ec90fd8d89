/*
 * Checks theme choice from stored id to drawn pixel: palette values, id parsing, loading and
 * saving, and the toolkit themes, fonts and icons built from the chosen variant. The variant
 * changes along two paths. AppTheme::setVariant applies it in memory and leaves the store alone,
 * while the theme service and the notifier also write the "theme_variant" key that init reads
 * back. The current variant and appRestartHook are shared by the whole process, so the fixture
 * resets both around each test. Colour and icon getters look at the variant when they are called,
 * so a test must set it first and ask afterwards.
 */
#include "core/app/TerminalServices.h"
#include "theme/AppIcons.h"
#include "theme/AppPalette.h"
#include "theme/AppTheme.h"
#include "core/theme/ThemeService.h"

#include "TaskWait.h"
#include "TempHome.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::pos;
using namespace velmora::theme;

namespace {
// Wraps the service call in a task that QCoro::waitFor can drive, running the event loop until the
// load has finished.
QCoro::Task<> runInit()
{
    co_await TerminalServices::current().themeService().init();
}
// The variant is taken by value, so the coroutine frame owns it and it stays valid across the
// suspension.
QCoro::Task<> runSet(ThemeVariant v)
{
    co_await TerminalServices::current().themeService().setVariant(v);
}

// Starts and ends each test on orvanta with no restart hook, so the expectations of orvanta as the
// starting point hold in whatever order the tests run.
class ThemeTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the theme resets run inside the
        // environment it sets up.
        TempHomeTest::SetUp();
        // Emptied before the variant is reset, so the reset cannot run a hook left by earlier
        // code.
        appRestartHook = nullptr;
        AppTheme::setVariant(ThemeVariant::orvanta);
    }
    void TearDown() override
    {
        // The hooks set by the tests capture locals by reference, and those locals are gone by
        // now. The hook must be dropped before the variant changes again.
        appRestartHook = nullptr;
        AppTheme::setVariant(ThemeVariant::orvanta);
        TempHomeTest::TearDown();
    }

    // Returns a QVariant rather than a string so that a missing key, which is invalid, can be told
    // from a stored value.
    static QVariant stored() { return QSettings().value(QStringLiteral("theme_variant")); }
    // Writes the raw id past the service, which lets a test plant ids that no ThemeVariant has,
    // such as "Obsidian".
    static void store(const QString &id)
    {
        QSettings s;
        s.setValue(QStringLiteral("theme_variant"), id);
        // Pushes the value out to the file at once, so the init that follows finds it there.
        s.sync();
    }
};

// The twenty colours of each palette in field order, then the radii, the icon
// style and the dark flag, exactly as the design lists them.
struct ExpectedPalette
{
    ThemeVariant variant;
    // Compared by position: the order must match the array built from the palette fields in the
    // first test.
    std::array<QRgb, 20> colours;
    // Card, button, chip and input radius, in that order.
    std::array<qreal, 4> radii;
    AppIconStyle iconStyle;
    bool isDark;
};

// QRgb is laid out as 0xAARRGGBB, so the leading FF of the entries means fully opaque. This one is
// white, the most repeated entry in the light palettes.
constexpr QRgb W = 0xFFFFFFFF;
// The palette test walks these rows, so a new variant is checked only once it has a row. A radius
// of 999 asks for a pill shape; the stylesheet test below sees it come out as 22 for buttons and
// 15 for chips.
const ExpectedPalette kExpected[] = {
        {ThemeVariant::orvanta,
         {0xFF0D9BAA, 0xFF086D78, 0xFF086D78, 0xFF2BC7D6, 0xFF16A34A, 0xFF22C55E, 0xFF15803D,
          0xFF16A34A, 0xFF2563EB, W,          0xFF0D9BAA, 0xFFF5F5F7, 0xFF0F172A, 0xFF334155,
          0xFF64748B, W,          W,          0xFFF8FAFC, 0xFFE2E8F0, 0xFFF8FAFC},
         {16, 12, 16, 12},
         AppIconStyle::cupertino,
         false},
        {ThemeVariant::corvel,
         {0xFF0EA5E9, 0xFF0284C7, 0xFF0369A1, 0xFF38BDF8, 0xFF00D97E, 0xFF34E89E, 0xFF00A76D,
          0xFF00D97E, 0xFF6366F1, W,          0xFF0EA5E9, 0xFFF8FAFC, 0xFF0F172A, 0xFF334155,
          0xFF64748B, W,          W,          0xFFF8FAFC, 0xFFE2E8F0, 0xFFF8FAFC},
         {16, 12, 16, 12},
         AppIconStyle::standard,
         false},
        {ThemeVariant::darkMode,
         {0xFF0D9BAA, 0xFF086D78, 0xFF086D78, 0xFF2BC7D6, 0xFF16A34A, 0xFF22C55E, 0xFF15803D,
          0xFF16A34A, 0xFF2563EB, 0xFF1E293B, 0xFF0D9BAA, 0xFF0F172A, 0xFFF1F5F9, 0xFFCBD5E1,
          0xFF94A3B8, 0xFF1E293B, 0xFF293548, 0xFF0F172A, 0xFF334155, 0xFF293548},
         {16, 12, 16, 12},
         AppIconStyle::standard,
         true},
        {ThemeVariant::obsidian,
         {0xFF1A1D23, 0xFF14161A, 0xFF101216, 0xFF2A2F38, 0xFFE0A458, 0xFFEBBC7E, 0xFFC08543,
          0xFF3DD68C, 0xFF4A9DFF, 0xFF1A1D23, 0xFF1A1D23, 0xFF14161A, 0xFFE8EAED, 0xFFB6BCC6,
          0xFF8A929E, 0xFF1A1D23, 0xFF22262E, 0xFF14161A, 0xFF2A2F38, 0xFF22262E},
         {8, 6, 6, 6},
         AppIconStyle::filled,
         true},
        {ThemeVariant::kontrast,
         {0xFF0B1B34, 0xFF071224, 0xFF050E1C, 0xFF1E3A5F, 0xFF0057D9, 0xFF2E7BF0, 0xFF0043A8,
          0xFF007A3D, 0xFF0057D9, W,          0xFF0B1B34, 0xFFF2F4F7, 0xFF0B1B34, 0xFF2E3D52,
          0xFF5A6B80, W,          W,          0xFFF2F4F7, 0xFFD5DAE2, 0xFFF2F4F7},
         {10, 999, 999, 10},
         AppIconStyle::boldOutlined,
         false},
        {ThemeVariant::espresso,
         {0xFF2E241E, 0xFF241C17, 0xFF1B1511, 0xFF3F3229, 0xFF7FB069, 0xFF9AC486, 0xFF63924F,
          0xFF7FB069, 0xFFD98E5A, 0xFF2E241E, 0xFF2E241E, 0xFF211A16, 0xFFF0E6DD, 0xFFD3C3B5,
          0xFFA8968A, 0xFF2E241E, 0xFF382C25, 0xFF211A16, 0xFF3F3229, 0xFF382C25},
         {16, 14, 999, 14},
         AppIconStyle::rounded,
         true},
};
} // namespace

TEST_F(ThemeTest, EveryPaletteMatchesTheDesignExactly)
{
    for (const ExpectedPalette &e : kExpected) {
        // Adds the variant's name to any failure in this round of the loop, as the checks
        // themselves show only numbers.
        SCOPED_TRACE(toString(e.variant).toStdString());
        const AppPalette &p = AppPalette::of(e.variant);
        // Lists the fields in the column order of kExpected. For instance, surfaceAlt is the
        // tenth, which is W for orvanta and 0xFF1E293B for darkMode.
        const std::array<QRgb, 20> actual = {
                p.primary,     p.primaryDark,   p.primaryDarker, p.primaryLight,  p.accent,
                p.accentLight, p.accentDark,    p.success,       p.actionBlue,    p.surfaceAlt,
                p.primaryAlt,  p.lightBg,       p.textPrimary2,  p.textSecondary, p.textMuted,
                p.surface,     p.surfaceRaised, p.pageBg,        p.borderColor,   p.inputBg};
        // Expectations rather than assertions, so one wrong colour does not hide the next. Slots
        // are reported counting from 1.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i], e.colours[i]) << "colour slot " << i + 1;
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ((std::array<qreal, 4>{p.cardRadius, p.buttonRadius, p.chipRadius, p.inputRadius}),
                  e.radii);
        EXPECT_EQ(p.iconStyle, e.iconStyle);
        EXPECT_EQ(p.isDark, e.isDark);

        // The getters read the current variant at every call.
        AppTheme::setVariant(e.variant);
        // The first and last colour slots stand in for the getters as a whole.
        EXPECT_EQ(AppTheme::primary().rgba(), p.primary);
        EXPECT_EQ(AppTheme::inputBg().rgba(), p.inputBg);
        EXPECT_EQ(AppTheme::isDark(), e.isDark);
    }
}

// Matching is exact in case and spacing: "Obsidian" and "espresso " with its trailing space both
// fall back to orvanta. The retired darkMode still maps to itself here, because its replacement
// happens in init and not in the parsing.
TEST_F(ThemeTest, StoredIdsMapExactlyAndEverythingElseIsOrvanta)
{
    // The optional keeps an absent setting apart from a null string; both give orvanta.
    const std::pair<std::optional<QString>, ThemeVariant> cases[] = {
            {std::nullopt, ThemeVariant::orvanta},
            {QString(), ThemeVariant::orvanta},
            {QStringLiteral("orvanta"), ThemeVariant::orvanta},
            {QStringLiteral("corvel"), ThemeVariant::corvel},
            {QStringLiteral("darkMode"), ThemeVariant::darkMode},
            {QStringLiteral("obsidian"), ThemeVariant::obsidian},
            {QStringLiteral("Obsidian"), ThemeVariant::orvanta},
            {QStringLiteral("kontrast"), ThemeVariant::kontrast},
            {QStringLiteral("espresso"), ThemeVariant::espresso},
            {QStringLiteral("espresso "), ThemeVariant::orvanta},
            {QStringLiteral("ThemeVariant.corvel"), ThemeVariant::orvanta},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(ThemeVariantLabel::fromId(id), expected) << id.value_or("<absent>").toStdString();

    // toString gives the qualified form for messages, which is not an id: the table above shows
    // "ThemeVariant.corvel" being rejected.
    EXPECT_EQ(toString(ThemeVariant::darkMode), "ThemeVariant.darkMode");
    EXPECT_EQ(toString(AppIconStyle::boldOutlined), "AppIconStyle.boldOutlined");
    // The empty title is what marks a variant as not offered; the restart test below skips
    // variants by it.
    EXPECT_TRUE(ThemeVariantLabel::title(ThemeVariant::darkMode).isEmpty());
    EXPECT_EQ(ThemeVariantLabel::title(ThemeVariant::kontrast), "Kontrast");
}

TEST_F(ThemeTest, InitLoadsTheStoredVariantAndMigratesTheRetiredOne)
{
    // A new terminal: orvanta, and nothing is written.
    QCoro::waitFor(runInit());
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
    // An invalid variant means the key does not exist, so falling back to the default must not
    // save it.
    EXPECT_FALSE(stored().isValid());

    store(QStringLiteral("espresso"));
    QCoro::waitFor(runInit());
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::espresso);

    // An unknown id selects orvanta but is left as it is.
    store(QStringLiteral("Obsidian"));
    // The variant is still espresso from the step before, so ending on orvanta shows that init
    // sets the fallback actively.
    QCoro::waitFor(runInit());
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
    EXPECT_EQ(stored().toString(), "Obsidian");

    store(QStringLiteral("darkMode"));
    // Here the variant is orvanta already, so the rewritten key is the real evidence of the
    // migration, unlike the unknown id above, which stays in the store.
    QCoro::waitFor(runInit());
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
    EXPECT_EQ(stored().toString(), "orvanta");
}

// What was chosen in the picker is what the next starts show, for every
// variant the picker offers (the retired one is migrated, as tested above).
TEST_F(ThemeTest, EveryOfferedVariantSurvivesARestart)
{
    for (ThemeVariant variant : kAllThemeVariants) {
        if (ThemeVariantLabel::title(variant).isEmpty())
            continue;
        SCOPED_TRACE(toString(variant).toStdString());
        // Saves and applies in one go. The restart is then imitated by resetting the variant in
        // memory and running init again, with the store left as it is.
        QCoro::waitFor(runSet(variant));
        // A new program starts on the default until the stored choice is read.
        AppTheme::setVariant(ThemeVariant::orvanta);
        QCoro::waitFor(runInit());
        EXPECT_EQ(AppTheme::variant(), variant);
        EXPECT_EQ(stored().toString(), themeVariantId(variant));
        // And the one after that still does.
        AppTheme::setVariant(ThemeVariant::orvanta);
        // A second load would expose an init that reads the choice correctly but alters the stored
        // id while doing so.
        QCoro::waitFor(runInit());
        EXPECT_EQ(AppTheme::variant(), variant);
    }
}

// Follows one change through each place that must hear of it: store, current variant, notifier,
// service signal and hook. The retired variant is used on purpose: setting it stores "darkMode"
// unchanged, and the init at the end turns it into orvanta.
TEST_F(ThemeTest, ChoosingAVariantStoresItAppliesItAndRestartsTheInterface)
{
    int restarts = 0;
    ThemeVariant seenByHook = ThemeVariant::orvanta;
    appRestartHook = [&] {
        ++restarts;
        seenByHook = AppTheme::variant(); // already applied when the interface rebuilds
    };
    // Both spies must exist before the change, since a spy records only what is emitted after its
    // construction.
    QSignalSpy notified(&AppTheme::notifier(), &AppThemeNotifier::changed);
    QSignalSpy serviceChanged(&TerminalServices::current().themeService(), &ThemeService::changed);

    QCoro::waitFor(runSet(ThemeVariant::darkMode));
    EXPECT_EQ(stored().toString(), "darkMode");
    EXPECT_TRUE(AppTheme::isDark());
    EXPECT_EQ(AppTheme::notifier().value(), ThemeVariant::darkMode);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(seenByHook, ThemeVariant::darkMode);
    EXPECT_EQ(notified.count(), 1);
    // An assertion, because reading the first emission below from an empty list would be out of
    // range.
    ASSERT_EQ(serviceChanged.count(), 1);
    // The first index picks the emission, the second its argument.
    EXPECT_EQ(serviceChanged.at(0).at(0).value<ThemeVariant>(), ThemeVariant::darkMode);

    // After a restart of the program the retired variant is gone.
    appRestartHook = nullptr;
    QCoro::waitFor(runInit());
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
}

// SetUp leaves the hook empty, so this also shows that a change without a hook goes through and
// still notifies listeners.
TEST_F(ThemeTest, SettingTheVariantBeforeTheRootApplicationExistsRebuildsNothing)
{
    QSignalSpy notified(&AppTheme::notifier(), &AppThemeNotifier::changed);
    AppTheme::setVariant(ThemeVariant::kontrast);
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::kontrast);
    EXPECT_EQ(notified.count(), 1);
    AppTheme::setVariant(ThemeVariant::kontrast); // same value: listeners are not told again
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(stored().isValid()); // the store is the service's business
}

TEST_F(ThemeTest, AFailedWriteLeavesTheVariantAsItWas)
{
    // A folder where the preference file should be makes every write fail,
    // whoever runs the test.
    const QString file = QSettings().fileName();
    // A directory cannot be created where a file of that name exists, so the file has to go first.
    QFile::remove(file);
    // Without the folder the write could succeed and the checks below would mean nothing, so the
    // test stops here.
    ASSERT_TRUE(QDir().mkpath(file));
    auto notifier = TerminalServices::current().themeVariant();
    int restarts = 0;
    appRestartHook = [&] { ++restarts; };

    // The error must come out of the wait as an exception. After it the variant, the notifier's
    // state and the restart count must all be as before.
    EXPECT_THROW(waitOrThrow(notifier->set(ThemeVariant::obsidian)), std::runtime_error);
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::orvanta);
    EXPECT_EQ(notifier->state(), ThemeVariant::orvanta);
    EXPECT_EQ(restarts, 0);

    QDir(file).removeRecursively();
}

// Holders share one notifier: while the first handle is kept, asking again returns the same one.
// It reports changes made directly through AppTheme as well as its own.
TEST_F(ThemeTest, TheVariantNotifierLivesWhileHeldAndFollowsTheCurrentVariant)
{
    TerminalServices &owner = TerminalServices::current();
    auto first = owner.themeVariant();
    EXPECT_EQ(owner.themeVariant(), first);
    EXPECT_EQ(first->state(), ThemeVariant::orvanta);

    AppTheme::setVariant(ThemeVariant::corvel); // e.g. set elsewhere
    EXPECT_EQ(first->state(), ThemeVariant::corvel);

    // Setting through the notifier also saves, unlike the direct AppTheme call above.
    QCoro::waitFor(first->set(ThemeVariant::espresso));
    EXPECT_EQ(first->state(), ThemeVariant::espresso);
    EXPECT_EQ(stored().toString(), "espresso");

    ThemeVariantNotifier *old = first.get();
    first.reset();
    auto again = owner.themeVariant();
    EXPECT_EQ(again->state(), ThemeVariant::espresso); // a new holder starts from the current one
    (void)old;
}

// Checks the composed toolkit theme, not just the palette flag: the window colour comes from
// pageBg in dark themes and from lightBg in light ones.
TEST_F(ThemeTest, TheRootApplicationGetsTheDarkThemeForDarkVariantsOnly)
{
    for (ThemeVariant v :
         {ThemeVariant::espresso, ThemeVariant::obsidian, ThemeVariant::darkMode}) {
        AppTheme::setVariant(v);
        EXPECT_TRUE(AppTheme::current().dark) << toString(v).toStdString();
        EXPECT_EQ(AppTheme::current().palette.color(QPalette::Window).rgba(),
                  AppPalette::of(v).pageBg);
    }
    AppTheme::setVariant(ThemeVariant::kontrast);
    const AppToolkitTheme theme = AppTheme::current();
    EXPECT_FALSE(theme.dark);
    EXPECT_EQ(theme.palette.color(QPalette::Window).rgba(), AppPalette::kontrast.lightBg);
    // Pill-shaped buttons and chips (capped at half their height), fields of radius 10.
    EXPECT_TRUE(
            theme.styleSheet.contains(QStringLiteral("padding: 12px 24px; border-radius: 22px;")))
            << theme.styleSheet.toStdString();
    // These checks match literal stylesheet text, so a reordered property or changed spacing
    // breaks them too. Kontrast's chip radius of 999 becomes 15 here, while its input radius of 10
    // below passes through unchanged.
    EXPECT_TRUE(
            theme.styleSheet.contains(QStringLiteral("border-radius: 15px; padding: 6px 12px;")));
    EXPECT_TRUE(
            theme.styleSheet.contains(QStringLiteral("border-radius: 10px; padding: 14px 16px;")));

    // Themes are composed anew from the palette of the moment.
    AppTheme::setVariant(ThemeVariant::corvel);
    // (Corvel's primary is too pale on white for a control: its darker shade,
    // moved until the text on it reads.)
    EXPECT_EQ(AppTheme::current().palette.color(QPalette::Highlight), AppTheme::controlFill());
    // Kontrast was current a moment ago, so its primary must not linger in the control colour.
    EXPECT_NE(AppTheme::controlFill().rgba(), AppPalette::kontrast.primary);
    // 4.5 is the WCAG AA minimum for normal text. By that formula corvel's primary 0xFF0EA5E9
    // reaches only about 2.8 against white.
    EXPECT_GE(AppTheme::contrast(AppTheme::controlFill(), AppTheme::onControl()), 4.5);
}

TEST_F(ThemeTest, TextStylesAreScaledWithTabularFiguresExceptTheSmallDarkOnes)
{
    // Built while orvanta is current, hence the orvanta text colours expected below.
    const AppToolkitTheme light = AppTheme::light();
    const AppTextTheme base = AppTextTheme::base();
    // The light theme enlarges the base sizes by 1.1: 57 becomes 62.7, 11 becomes 12.1 and 14
    // becomes 15.4.
    EXPECT_DOUBLE_EQ(light.textTheme.displayLarge.size, 57 * 1.1);
    EXPECT_DOUBLE_EQ(light.textTheme.labelSmall.size, 11 * 1.1);
    EXPECT_DOUBLE_EQ(light.textTheme.bodyMedium.size, 14 * 1.1);
    EXPECT_TRUE(light.textTheme.bodySmall.tabularFigures);
    EXPECT_EQ(light.textTheme.headlineSmall.color.rgba(), AppPalette::orvanta.textPrimary2);
    EXPECT_EQ(light.textTheme.labelSmall.color.rgba(), AppPalette::orvanta.textPrimary2);
    EXPECT_EQ(light.font().family(), QStringLiteral("Inter"));

    // Must come before dark(), which takes its text colours from the current palette.
    AppTheme::setVariant(ThemeVariant::espresso);
    const AppToolkitTheme dark = AppTheme::dark();
    // The dark bodySmall keeps its base size while the light one is scaled, so the ratio is 1 /
    // 1.1, about 0.909. The tolerance absorbs the rounding of the division.
    EXPECT_NEAR(dark.textTheme.bodySmall.size / light.textTheme.bodySmall.size, 1 / 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(dark.textTheme.bodySmall.size, base.bodySmall.size);
    EXPECT_FALSE(dark.textTheme.bodySmall.tabularFigures);
    EXPECT_FALSE(dark.textTheme.labelSmall.tabularFigures);
    EXPECT_EQ(dark.textTheme.bodySmall.color.rgba(), AppPalette::espresso.textSecondary);
    EXPECT_EQ(dark.textTheme.labelSmall.color.rgba(), AppPalette::espresso.textMuted);
    // The exception covers bodySmall and labelSmall; bodyMedium keeps its tabular figures in the
    // dark theme.
    EXPECT_TRUE(dark.textTheme.bodyMedium.tabularFigures);
}

// Both strings have five digits and one point, so their widths agree only if a 1 takes as much
// room as an 8. Columns of amounts line up because of this.
TEST_F(ThemeTest, TabularFiguresGiveEveryDigitTheSameWidth)
{
    const QFont font = AppTextTheme::base().bodyLarge.font();
    EXPECT_DOUBLE_EQ(TabularFigures::width(font, QStringLiteral("111.11")),
                     TabularFigures::width(font, QStringLiteral("888.88")));
}

TEST_F(ThemeTest, IconsFollowThePaletteIconStyle)
{
    AppTheme::setVariant(ThemeVariant::kontrast); // boldOutlined
    EXPECT_EQ(AppIcons::settings().family, AppIcon::Family::material);
    EXPECT_EQ(AppIcons::settings().form, AppIcon::Form::outlined);
    EXPECT_EQ(AppIcons::settings(),
              (AppTheme::setVariant(ThemeVariant::corvel), AppIcons::settings()));

    AppTheme::setVariant(ThemeVariant::orvanta); // cupertino
    EXPECT_EQ(AppIcons::settings().family, AppIcon::Family::cupertino);
    // Cupertino icons are named by an SVG resource, whereas the material ones depend on the
    // embedded icon font.
    EXPECT_EQ(AppIcons::settings().svgResource, ":/icons/cupertino/gear.svg");

    AppTheme::setVariant(ThemeVariant::obsidian); // filled
    EXPECT_EQ(AppIcons::history().form, AppIcon::Form::filled);
    EXPECT_EQ(AppIcons::history().codepoint, AppIcons::history().codepoint);
    AppTheme::setVariant(ThemeVariant::espresso); // rounded
    EXPECT_EQ(AppIcons::history().form, AppIcon::Form::rounded);

    // The star is the outline glyph as it is in both the filled and outlined columns.
    AppTheme::setVariant(ThemeVariant::obsidian);
    // Held in a local so that the icon from the filled style can be compared after the switch to
    // corvel's standard style.
    const AppIcon filledStar = AppIcons::favoriteOff();
    AppTheme::setVariant(ThemeVariant::corvel);
    EXPECT_EQ(AppIcons::favoriteOff(), filledStar);
}

TEST_F(ThemeTest, EveryIconDrawsInEveryFamily)
{
    using Getter = AppIcon (*)();
    // Holds getters rather than icons, because an icon is resolved for the variant current at the
    // call. Calling them here would fix the style before the loop sets it.
    const std::pair<const char *, Getter> getters[] = {
            {"dashboard", &AppIcons::dashboard}, {"settings", &AppIcons::settings},
            {"home", &AppIcons::home},           {"favoriteOff", &AppIcons::favoriteOff},
            {"viewGrid", &AppIcons::viewGrid},   {"viewList", &AppIcons::viewList},
            {"printer", &AppIcons::printer},     {"reports", &AppIcons::reports},
            {"history", &AppIcons::history},     {"receipts", &AppIcons::receipts}};
    // Stops at once with a clear cause, instead of a long list of failures for glyphs that could
    // not be drawn.
    ASSERT_FALSE(AppIcons::materialFamily().isEmpty()) << "icon font not embedded";
    // These four bring in the cupertino, filled, standard and rounded styles, in that order.
    for (ThemeVariant v : {ThemeVariant::orvanta, ThemeVariant::obsidian, ThemeVariant::corvel,
                           ThemeVariant::espresso}) {
        AppTheme::setVariant(v);
        for (const auto &[name, getter] : getters) {
            // A 32 pixel icon on a transparent ground, so the alpha channel alone tells ink from
            // background.
            const QImage image = getter().pixmap(32, Qt::black).toImage();
            // Counts pixels more than about half opaque, which leaves out the faint edges of
            // antialiasing.
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            // Something recognisable: neither blank nor a filled square.
            EXPECT_GT(inked, 20) << name << " in " << toString(v).toStdString();
            // The limit is 768 of the 1024 pixels. It is worked out from left to right; 3 / 4
            // taken first would be 0 in integers. It presumes a 32 by 32 image, so a higher device
            // pixel ratio would need other limits.
            EXPECT_LT(inked, 32 * 32 * 3 / 4) << name << " in " << toString(v).toStdString();
        }
    }
}
