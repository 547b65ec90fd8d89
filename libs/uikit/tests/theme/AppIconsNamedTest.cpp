/*
 * Looks icons up by name and checks the codepoint and family that come back, then paints two of
 * them to see that a found glyph leaves ink and a missing one leaves none.
 */
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmora::theme;

namespace {

// Paints the icon on a clear 48 by 48 image and counts each pixel whose alpha is above zero, so
// faint anti-aliased edges count as ink too.
int inkedPixels(const AppIcon &icon)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(painter, QRectF(0, 0, 48, 48), Qt::black);
    // Painting has to be finished before the pixels are read.
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return inked;
}

} // namespace

TEST(AppIconsNamed, KnownNamesGiveTheirGlyphAndOthersNone)
{
    AppTheme::setVariant(ThemeVariant::orvanta);
    const struct
    {
        const char *name;
        // 0 means no glyph is expected; the loop below still wants the material family for such a
        // name.
        char32_t codepoint;
    } cases[] = {
            {"home", 0xe88a},
            {"local_pizza", 0xe552},
            {"soup_kitchen", 0xe7d3},
            {"restaurant_menu", 0xe561},
            {"apps", 0xe5c3},
            {"contactless", 0xea71},
            {"dinner_dining", 0xea57},
            {"10k", 0xe951},
            {"zoom_out_map", 0xe56b},
            // Not glyph names: wrong case, blanks, prefixes, other scripts, nothing.
            {"Home", 0},
            {" home", 0},
            {"hom", 0},
            {"home_", 0},
            {"ноте", 0},
            {"", 0},
    };
    for (const auto &c : cases) {
        const AppIcon icon = AppIcons::named(QString::fromUtf8(c.name));
        EXPECT_EQ(icon.codepoint, c.codepoint) << c.name;
        EXPECT_EQ(icon.family, AppIcon::Family::material) << c.name;
    }
    // A glyph that exists draws ink; an unknown name draws nothing.
    EXPECT_GT(inkedPixels(AppIcons::named(QStringLiteral("local_pizza"))), 50);
    EXPECT_EQ(inkedPixels(AppIcons::named(QStringLiteral("no_such_icon"))), 0);
}
