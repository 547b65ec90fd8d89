/*
 * Checks the display's theme in three ways: the colour a category name leads to, the contrast of
 * text on its grounds, and the look of real widgets. The colour tests are plain calls without
 * widgets; the last test applies the theme to a small form and reads pixels from a picture of it.
 * Two classes named AppTheme take part: the one in velmora::kds supplies the display's colours and
 * limits, the one in velmora::theme measures contrast and holds the colours the kit reads.
 */
#include "ui/theme/KdsTheme.h"

#include "uikit/ThemeApplication.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora::uikit;

namespace {

using velmora::kds::AppTheme;

struct CategoryCase
{
    const char *name;
    // In the form 0xAARRGGBB. It is compared with rgba(), so the alpha byte counts too.
    QRgb expected;
};

// Letter case must not matter, and a name with several keywords takes the colour of the one tested
// first. Grey is the answer when no keyword is found, the empty name included. A keyword added or
// moved in the order can change names that match more than one.
TEST(KdsCategoryColor, TheFirstKeywordInTestOrderDecides)
{
    const QRgb blue = 0xFF4A90FF, orange = 0xFFFF9F40, red = 0xFFFF3B5C, brown = 0xFF8B6F47,
               pink = 0xFFE879F9, gold = 0xFFFFD700, grey = 0xFF6E7889;
    const CategoryCase cases[] = {
            {"Soyuq qəlyanaltılar", blue},
            {"SOYUQ", blue},
            {"sOyUq yeməklər", blue},
            {"Cold starters", blue},
            {"Hot drinks", orange}, // "drink" is tested before "hot"
            {"İçkilər", grey},      // "İ" lower-cases to "i" and a combining dot
            {"Icki", orange},
            {"Main course", red},
            {"Kabab bar", red}, // "kabab" before "bar"
            {"isti yeməklər", red},
            {"İsti yeməklər", grey}, // no "isti": the dot stays after the i
            {"ISTI", red},
            {"Fırın", brown},
            {"FIRIN", brown}, // "I" lower-cases to a dotted i: "firin"
            {"Pizza", brown},
            {"Şirniyyat", pink},
            {"Desserts", pink},
            {"Bar", gold},
            {"Alkoqollu", gold},
            {"Salatlar", grey},
            {"", grey},
    };
    for (const CategoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The names hold letters beyond ASCII, so they are decoded as UTF-8.
        EXPECT_EQ(AppTheme::categoryColor(QString::fromUtf8(c.name)).rgba(), c.expected);
    }
}

TEST(KdsThemeContrast, TextOnEveryColouredGroundIsTheBetterOfWhiteAndPageAndReadsLarge)
{
    const struct
    {
        const char *name;
        // The last three grounds are reached through a category keyword: "bar", for instance,
        // gives the gold 0xFFFFD700 fixed in the test above.
        QColor ground;
    } grounds[] = {
            {"primary", AppTheme::primary()},
            {"success", AppTheme::success()},
            {"danger", AppTheme::danger()},
            {"caution", AppTheme::caution()},
            {"warning", AppTheme::warning()},
            {"neutral", AppTheme::neutral()},
            {"brown", AppTheme::categoryColor("bread")},
            {"pink", AppTheme::categoryColor("dessert")},
            {"gold", AppTheme::categoryColor("bar")},
    };
    for (const auto &g : grounds) {
        SCOPED_TRACE(g.name);
        const QColor on = AppTheme::onGround(g.ground);
        // By the WCAG formula white on the gold 0xFFD700 comes to 1.05 / (0.699 + 0.05), about
        // 1.4, so there the page colour has to win.
        const double white = velmora::theme::AppTheme::contrast(Qt::white, g.ground);
        const double page = velmora::theme::AppTheme::contrast(AppTheme::page(), g.ground);
        // Compares the contrast reached and not the colour chosen, so either colour passes on a
        // tie.
        EXPECT_DOUBLE_EQ(velmora::theme::AppTheme::contrast(on, g.ground), std::max(white, page));
        // Coloured grounds are held to the large-text limit; the panels in the next test must meet
        // kTextContrast.
        EXPECT_GE(velmora::theme::AppTheme::contrast(on, g.ground), AppTheme::kLargeTextContrast);
    }
    // The grounds white does not read on, as the colours are given.
    EXPECT_EQ(AppTheme::onGround(AppTheme::categoryColor("bar")), AppTheme::page());
    EXPECT_EQ(AppTheme::onGround(AppTheme::success()), AppTheme::page());
}

TEST(KdsThemeContrast, TextAndLabelsReadOnEveryPanelAndErrorsWhereTheyAreShown)
{
    for (const QColor &panel : {AppTheme::page(), AppTheme::surface(), AppTheme::inputFill()}) {
        // The panels carry no label here, so a failure is traced by the colour's #rrggbb name.
        SCOPED_TRACE(panel.name().toStdString());
        EXPECT_GE(velmora::theme::AppTheme::contrast(AppTheme::text(), panel),
                  AppTheme::kTextContrast);
        EXPECT_GE(velmora::theme::AppTheme::contrast(AppTheme::label(), panel),
                  AppTheme::kTextContrast);
    }
    // Errors are checked on their own tint in place of the input fill, which the first loop covers
    // for text and labels.
    for (const QColor &panel : {AppTheme::page(), AppTheme::surface(), AppTheme::errorTint()}) {
        SCOPED_TRACE(panel.name().toStdString());
        EXPECT_GE(velmora::theme::AppTheme::contrast(AppTheme::error(), panel),
                  AppTheme::kTextContrast);
    }
}

// The theme as the program puts it on its widgets: the kit reads the display's
// palette, buttons are finger-sized and drawn in the primary colour.
TEST(KdsDarkTheme, WidgetsDrawInTheDisplaysColoursAndSizes)
{
    const velmora::theme::AppToolkitTheme theme = AppTheme::dark();
    EXPECT_TRUE(theme.dark);
    // The kit's colours come from static calls that take no theme, so they are read after dark()
    // has been called.
    EXPECT_EQ(velmora::theme::AppTheme::surface(), AppTheme::surface())
            << "the kit's widgets share the look";
    EXPECT_EQ(velmora::theme::AppTheme::pageBg(), AppTheme::page());
    EXPECT_EQ(theme.palette.color(QPalette::Window), AppTheme::page());
    EXPECT_EQ(theme.palette.color(QPalette::WindowText), AppTheme::text());
    EXPECT_EQ(theme.palette.color(QPalette::PlaceholderText), AppTheme::hint());
    EXPECT_EQ(theme.textTheme.bodyMedium.color, AppTheme::text());
    EXPECT_EQ(theme.font().family(), "Inter");

    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *button = new QPushButton(QStringLiteral("DAVAM ET"), &root);
    auto *field = new QLineEdit(&root);
    layout->addWidget(button);
    layout->addWidget(field);
    applyThemeTo(theme, &root);
    root.resize(400, 200);
    // Qt normally polishes a widget when it is first shown, and this form never is. Without these
    // calls the size hints and fonts below could be read before the style is applied.
    root.ensurePolished();
    button->ensurePolished();
    EXPECT_GE(button->sizeHint().height(), AppTheme::kButtonHeight);
    EXPECT_GE(field->sizeHint().height(), AppTheme::kMinTouchSize);
    EXPECT_EQ(button->font().pixelSize(), AppTheme::kStripText);
    EXPECT_GE(button->font().weight(), QFont::Bold);

    // grab() lays out and paints the form although it is hidden, so the geometries are read after
    // it. They can index the picture because both widgets are direct children of root; points and
    // pixels agree at a device pixel ratio of 1.
    const QImage shot = root.grab().toImage();
    const QPoint centre = button->geometry().center();
    // The centre may hold a letter: the left padding is plain fill.
    const QPoint fill(button->geometry().left() + 8, centre.y());
    EXPECT_EQ(QColor(shot.pixel(fill)), AppTheme::primary());
    const QPoint fieldFill(field->geometry().left() + 6, field->geometry().center().y());
    EXPECT_EQ(QColor(shot.pixel(fieldFill)), AppTheme::inputFill());
}

} // namespace
