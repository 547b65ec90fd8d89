/*
 * Checks that a label which keeps its measured sizes and its laid-out text gives both up when
 * something they depend on changes. The size tests ask for a size, change one thing and ask again;
 * the drawing test compares the pixels of a changed label with those of a new one put straight
 * into the same state. In each case the label must be measured or drawn once before the change, or
 * there would be nothing old to keep. The labels are real widgets, so a running QApplication is
 * needed.
 */
#include "ui/board/BoardStyle.h"
#include "ui/board/GroundLabel.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

// A label keeps the sizes it measured; every change that moves them must give
// the new ones, or a card keeps a strip too narrow for its new text.
namespace {

struct LabelChange
{
    const char *name;
    std::function<void(velmora::kds::GroundLabel &)> change;
    // False means only that the label did not grow, since the check is a strict greater-than.
    bool wider;
    bool taller;
};

TEST(GroundLabelSizes, EveryChangeOfTextIconFontOrPaddingIsMeasuredAnew)
{
    // The ten wide letters replace ten narrow ones, so a label that compared only the length of
    // its text would keep the old width.
    const QList<LabelChange> cases{
            {"a longer text",
             [](velmora::kds::GroundLabel &l) { l.setText("HAZIRLANIR HAZIRLANIR"); }, true, false},
            {"a text of the same length",
             [](velmora::kds::GroundLabel &l) { l.setText("WWWWWWWWWW"); }, true, false},
            {"an icon", [](velmora::kds::GroundLabel &l) { l.setIcon("timer"); }, true, false},
            {"a larger font",
             [](velmora::kds::GroundLabel &l) {
                 l.setTextFont(velmora::kds::BoardStyle::font(40, true));
             },
             true, true},
            {"the font set directly",
             [](velmora::kds::GroundLabel &l) {
                 // This change does not pass through setTextFont, so dropping the old sizes only
                 // there would miss it.
                 l.setFont(velmora::kds::BoardStyle::font(40, false));
             },
             true, true},
            {"more padding", [](velmora::kds::GroundLabel &l) { l.setPadding(30, 20); }, true,
             true},
    };
    for (const LabelChange &c : cases) {
        SCOPED_TRACE(c.name);
        velmora::kds::GroundLabel label(QStringLiteral("label"));
        label.setTextFont(velmora::kds::BoardStyle::font(16, false));
        label.setText(QStringLiteral("iiiiiiiiii"));
        // The first request makes the label measure and keep its size; without it the later one
        // would prove nothing.
        const QSize before = label.sizeHint();
        EXPECT_EQ(label.sizeHint(), before); // asked again: the same
        c.change(label);
        const QSize after = label.sizeHint();
        EXPECT_EQ(after.width() > before.width(), c.wider)
                << after.width() << " " << before.width();
        EXPECT_EQ(after.height() > before.height(), c.taller);
        // The width is the text, an icon as wide as the font is high plus a gap of 6, the padding
        // on both sides and one pixel. With the usual padding of 8 and no icon that is the text
        // plus 17; with padding 30 it is the text plus 61.
        EXPECT_EQ(after.width(),
                  QFontMetrics(label.font()).horizontalAdvance(label.text())
                          + (label.icon().isEmpty() ? 0 : QFontMetrics(label.font()).height() + 6)
                          + 2 * (c.name == QStringLiteral("more padding") ? 30 : 8) + 1);
    }
}

TEST(GroundLabelSizes, AWrappedLabelsHeightFollowsItsTextAtTheSameWidth)
{
    velmora::kds::GroundLabel label(QStringLiteral("wrapped"));
    label.setWrapped(true);
    label.setTextFont(velmora::kds::BoardStyle::font(20, true));
    label.setText(QStringLiteral("⚠ GECİKİR"));
    const int oneLine = label.heightForWidth(300);
    EXPECT_EQ(label.heightForWidth(300), oneLine);
    label.setText(QStringLiteral("⚠ GECİKİR — HAZIRLANIR HAZIRLANIR HAZIRLANIR"));
    EXPECT_GT(label.heightForWidth(300), oneLine);
    // A word cannot be broken, so the narrowest width must still hold this one with room to spare.
    EXPECT_GT(label.minimumSizeHint().width(),
              QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("GECİKİR")));
    // Back to the first text: the height must shrink again, not only grow.
    label.setText(QStringLiteral("⚠ GECİKİR"));
    EXPECT_EQ(label.heightForWidth(300), oneLine);
}

// A label lays its text out once and draws that layout again; after any change
// of text, cut, wrapping, font or width it must draw what a new label in that
// state draws, never the old layout.
TEST(GroundLabelDrawing, EveryChangeDrawsWhatANewLabelDraws)
{
    // The defaults describe one plain label, so each case below names only what differs from it.
    struct State
    {
        QString text = QStringLiteral("Çek №P12 — Lülə kabab");
        int width = 320;
        int fontPx = 20;
        bool elided = false;
        bool wrapped = false;
    };
    struct Case
    {
        const char *name;
        State before;
        State after;
    };
    const State cut{.elided = true};
    const State wrapped{.width = 150, .wrapped = true};
    // Width changes run both ways: a text cut to fit 120 pixels would still fit in 320, but with
    // its end missing for no reason.
    const QList<Case> cases{
            {"a text of the same length", {}, {.text = QStringLiteral("Çek №W77 — Dolma dolma")}},
            {"a narrower cut label", cut, {.width = 120, .elided = true}},
            {"a wider cut label", {.width = 120, .elided = true}, cut},
            {"cut from now on", {.width = 120}, {.width = 120, .elided = true}},
            {"a narrower wrapped label", wrapped, {.width = 110, .wrapped = true}},
            {"a wrapped label's new text",
             wrapped,
             {.text = QStringLiteral("⚠ GECİKİR — HAZIRLANIR"), .width = 150, .wrapped = true}},
            {"a larger font", {}, {.fontPx = 26}},
    };
    // Sets what differs from `was` only, as the card does.
    const auto apply = [](velmora::kds::GroundLabel &label, const State &state, const State *was) {
        // Calling every setter again could throw the old layout away by itself and hide a change
        // the label missed. With no earlier state, everything is set.
        if (!was || state.elided != was->elided)
            label.setElided(state.elided);
        if (!was || state.wrapped != was->wrapped)
            label.setWrapped(state.wrapped);
        if (!was || state.fontPx != was->fontPx)
            label.setTextFont(velmora::kds::BoardStyle::font(state.fontPx, true));
        if (!was || state.text != was->text)
            label.setText(state.text);
        // The height is the same for both labels, so the two images have equal size and differ
        // only in what is drawn.
        label.resize(state.width, 80);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        velmora::kds::GroundLabel label(QStringLiteral("label"));
        label.setGround(QColor::fromRgb(0x1E293B));
        apply(label, c.before, nullptr);
        (void)label.grab(); // laid out and drawn in the first state
        apply(label, c.after, &c.before);
        velmora::kds::GroundLabel fresh(QStringLiteral("label"));
        fresh.setGround(QColor::fromRgb(0x1E293B));
        apply(fresh, c.after, nullptr);
        // QImage compares size and pixels, which is why both labels were given the same ground.
        EXPECT_TRUE(label.grab().toImage() == fresh.grab().toImage()) << "the old layout drawn";
    }
}

} // namespace
