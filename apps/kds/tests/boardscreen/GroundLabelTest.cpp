#include "ui/board/BoardLook.h"
#include "ui/board/GroundLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>

// A label keeps the sizes it measured; every change that moves them must give
// the new ones, or a card keeps a strip too narrow for its new text.
namespace {

struct LabelChange
{
    const char *name;
    std::function<void(kds::GroundLabel &)> change;
    bool wider;
    bool taller;
};

TEST(GroundLabelSizes, EveryChangeOfTextIconFontOrPaddingIsMeasuredAnew)
{
    const QList<LabelChange> cases{
            {"a longer text", [](kds::GroundLabel &l) { l.setText("HAZIRLANIR HAZIRLANIR"); }, true,
             false},
            {"a text of the same length", [](kds::GroundLabel &l) { l.setText("WWWWWWWWWW"); },
             true, false},
            {"an icon", [](kds::GroundLabel &l) { l.setIcon("timer"); }, true, false},
            {"a larger font",
             [](kds::GroundLabel &l) { l.setTextFont(kds::BoardLook::font(40, true)); }, true,
             true},
            {"the font set directly",
             [](kds::GroundLabel &l) { l.setFont(kds::BoardLook::font(40, false)); }, true, true},
            {"more padding", [](kds::GroundLabel &l) { l.setPadding(30, 20); }, true, true},
    };
    for (const LabelChange &c : cases) {
        SCOPED_TRACE(c.name);
        kds::GroundLabel label(QStringLiteral("label"));
        label.setTextFont(kds::BoardLook::font(16, false));
        label.setText(QStringLiteral("iiiiiiiiii"));
        const QSize before = label.sizeHint();
        EXPECT_EQ(label.sizeHint(), before); // asked again: the same
        c.change(label);
        const QSize after = label.sizeHint();
        EXPECT_EQ(after.width() > before.width(), c.wider)
                << after.width() << " " << before.width();
        EXPECT_EQ(after.height() > before.height(), c.taller);
        EXPECT_EQ(after.width(),
                  QFontMetrics(label.font()).horizontalAdvance(label.text())
                          + (label.icon().isEmpty() ? 0 : QFontMetrics(label.font()).height() + 6)
                          + 2 * (c.name == QStringLiteral("more padding") ? 30 : 8) + 1);
    }
}

TEST(GroundLabelSizes, AWrappedLabelsHeightFollowsItsTextAtTheSameWidth)
{
    kds::GroundLabel label(QStringLiteral("wrapped"));
    label.setWrapped(true);
    label.setTextFont(kds::BoardLook::font(20, true));
    label.setText(QStringLiteral("⚠ GECİKİR"));
    const int oneLine = label.heightForWidth(300);
    EXPECT_EQ(label.heightForWidth(300), oneLine);
    label.setText(QStringLiteral("⚠ GECİKİR — HAZIRLANIR HAZIRLANIR HAZIRLANIR"));
    EXPECT_GT(label.heightForWidth(300), oneLine);
    EXPECT_GT(label.minimumSizeHint().width(),
              QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("GECİKİR")));
    label.setText(QStringLiteral("⚠ GECİKİR"));
    EXPECT_EQ(label.heightForWidth(300), oneLine);
}

} // namespace
