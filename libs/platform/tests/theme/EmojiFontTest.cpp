#include "platform/theme/AppFonts.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {
// Pixels clearly coloured (not grey): an emoji drawn from the colour font has
// many, the empty box of a missing glyph or a black outline glyph has none.
int colouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (c.hsvSaturation() > 80 && c.value() > 60)
                ++count;
        }
    return count;
}

QImage drawn(const QString &text, const QString &family)
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(family);
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}
} // namespace

// Error texts start with an emoji; the program's font draws it from the
// embedded colour emoji font instead of an empty box.
TEST(EmojiFontTest, EmojiAtTheStartOfATextDrawInColour)
{
    const QString inter = AppFonts::loadInter();
    ASSERT_FALSE(inter.isEmpty());
    for (const char *emoji : {"🔐", "📡", "💡"}) {
        SCOPED_TRACE(emoji);
        EXPECT_GT(colouredPixels(drawn(QString::fromUtf8(emoji), inter)), 100);
    }
    // The check itself tells a glyph in colour from plain text.
    EXPECT_EQ(colouredPixels(drawn(QStringLiteral("PIN"), inter)), 0);
}

// The embedded copy is the font file byte for byte (it is written into the
// library by the resource compiler's two passes, not compiled as an array),
// and it registers as a font family of its own on a machine without the file.
TEST(EmojiFontTest, TheEmbeddedCopyIsTheWholeFontAndRegisters)
{
    QFile embedded(QStringLiteral(":/fonts/NotoColorEmoji.ttf"));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    const QByteArray bytes = embedded.readAll();
    QFile installed(QStringLiteral(VELMORA_EMOJI_FONT_DIR "/NotoColorEmoji.ttf"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bytes == installed.readAll());

    const int id = AppFonts::addEmbeddedFont(QStringLiteral(":/fonts/NotoColorEmoji.ttf"));
    ASSERT_GE(id, 0);
    EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty());
}
