/*
 * Measures whether the board can be read and touched, using the colours, fonts and sizes that live
 * widgets report rather than rendered pixels. Texts are gathered as Pair records, by cardPairs for
 * an order card and by hand for the top bar. expectReadable then holds each pair's contrast
 * against the minimum that required derives from its size and weight. Where a label reports no
 * ground of its own, groundBehind finds one by climbing the parents. Separate checks pin the
 * card's font sizes at two scales and the least size of the controls.
 */
#include "CardFixture.h"
#include "ScreenFixture.h"

#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"
#include "theme/AppTheme.h"
#include "ui/board/GroundLabel.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"

#include <QComboBox>
#include <QToolButton>

using namespace velmora::uikit;

using namespace velmora::kds;

namespace {

// The ground a part is drawn on: its own, else the nearest one under it.
QColor groundBehind(const QWidget *widget)
{
    // The climb starts at the widget itself, so the innermost part with a ground wins: a label in
    // a source strip gets the strip's ground, because the strip is met before the card around it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Labels and item rows count only when their ground is a valid colour; otherwise the climb
        // goes on to whatever lies under them. The note box, banner, strip and card answer without
        // that test.
        if (auto *label = qobject_cast<const GroundLabel *>(w); label && label->ground().isValid())
            return label->ground();
        if (auto *row = qobject_cast<const ItemRow *>(w); row && row->ground().isValid())
            return row->ground();
        if (auto *note = qobject_cast<const OrderNoteBox *>(w))
            return note->ground();
        if (auto *banner = qobject_cast<const StageBanner *>(w))
            return banner->ground();
        if (auto *strip = qobject_cast<const SourceStrip *>(w))
            return strip->ground();
        if (auto *card = qobject_cast<const OrderCard *>(w))
            return card->frame().ground;
        if (qobject_cast<const TopBar *>(w) || qobject_cast<const KdsScreen *>(w))
            return BoardColors::page();
    }
    // Reached for a null widget, or when no ancestor is of a known kind.
    return BoardColors::page();
}

// One text as drawn. The colours are copies, so a widget may change state after its pair is taken;
// "what" only names the pair in a failure.
struct Pair
{
    QString what;
    QColor ink;
    QColor ground;
    int pixelSize;
    bool bold;
};

// Large text (bold from 19 px, or 24 px) needs 3:1, other text 4.5:1.
double required(const Pair &pair)
{
    // Bold 19 px gets 3.0, regular 20 px gets 4.5 and regular 24 px gets 3.0. A font sized in
    // points reports a pixel size of -1 and so falls under the stricter 4.5.
    return (pair.bold && pair.pixelSize >= 19) || pair.pixelSize >= 24 ? 3.0 : 4.5;
}

// Uses EXPECT, so one unreadable pair does not hide those after it.
void expectReadable(const QList<Pair> &pairs)
{
    for (const Pair &pair : pairs) {
        SCOPED_TRACE(pair.what.toStdString());
        const double ratio = BoardColors::contrast(pair.ink, pair.ground);
        EXPECT_GE(ratio, required(pair))
                << pair.ink.name().toStdString() << " on " << pair.ground.name().toStdString()
                << " at " << pair.pixelSize << " px";
    }
}

// Searches the whole tree below the card, so labels nested in rows and strips are found too. The
// main button is added separately, with the ink and fill it reports itself.
QList<Pair> cardPairs(const OrderCard &card)
{
    QList<Pair> pairs;
    const QString id = card.order().id + QLatin1Char('/');
    for (GroundLabel *label : card.findChildren<GroundLabel *>()) {
        // isVisibleTo asks whether the label would show if the card did, so the answer does not
        // depend on the card being on screen.
        if (!label->isVisibleTo(&card) || label->text().isEmpty())
            continue;
        const QColor ground =
                label->ground().isValid() ? label->ground() : groundBehind(label->parentWidget());
        pairs.append({id + label->objectName() + QLatin1Char(' ') + label->text(),
                      label->textColour(), ground, label->font().pixelSize(),
                      label->font().bold()});
    }
    // These labels are taken even when hidden or empty. Their ink comes from the palette, their
    // ground from the climb.
    for (DataLabel *label : card.findChildren<DataLabel *>()) {
        pairs.append({id + label->objectName() + QLatin1Char(' ') + label->text(),
                      label->palette().color(QPalette::WindowText), groundBehind(label),
                      label->font().pixelSize(), label->font().bold()});
    }
    CardButton *main = card.footer()->mainButton();
    // A served card hides its main button, so there is no text to measure then.
    if (main->isVisibleTo(&card))
        pairs.append({id + QStringLiteral("main button ") + main->text(), main->contentColour(),
                      main->colour(), main->font().pixelSize(), main->font().bold()});
    return pairs;
}

} // namespace

TEST(CardLook, EveryTextOnEveryCardReadsOnItsGround)
{
    for (const KdsOrder &order : cardfixture::everyKind()) {
        SCOPED_TRACE(order.id.toStdString());
        OrderCard card(order, cardfixture::kNow, 1.0);
        card.resize(340, 620);
        // Showing the card makes Qt polish its widgets and run the layout, so the values read next
        // are the final ones.
        card.show();
        const QList<Pair> pairs = cardPairs(card);
        // Without this floor, a search that found no labels would pass, since expectReadable
        // accepts an empty list.
        EXPECT_GE(pairs.size(), 6);
        expectReadable(pairs);
        // The remove button's cross (a shape, not text) needs 3:1 on the card.
        EXPECT_GE(BoardColors::contrast(card.footer()->removeButton()->contentColour(),
                                        card.frame().ground),
                  3.0);
    }
}

TEST(CardLook, FontSizesOfTheCardAtTheReferenceWidthAndScaledUp)
{
    // Tied to the order of the fixture's list. value() returns a default order if the list is
    // shorter, so the row check below matters.
    KdsOrder order = cardfixture::everyKind().value(2); // late, with modifiers and a note
    struct Case
    {
        double scale;
        // Expected pixel sizes: line for product and quantity, figure for the receipt number and
        // times, strong for the stage title, main button and late tag.
        int line, figure, strong;
    };
    // 1366 px: the reference; 1920 px: 1.41 times; 1024 px keeps the reference sizes.
    const Case cases[] = {{1.0, 20, 24, 19}, {1920.0 / 1366, 28, 34, 27}};
    // 1920 / 1366 is about 1.406, and the second case expects the nearest pixel: 20 gives 28.1, so
    // 28; 24 gives 33.7, so 34; 19 gives 26.7, so 27.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        OrderCard card(order, cardfixture::kNow, c.scale);
        card.resize(400, 720);
        card.show();
        struct Size
        {
            const char *what;
            QFont font;
            int px;
            bool bold;
        };
        // value(0) is null when the card has no rows, and the assertion ends the test before the
        // row is used.
        ItemRow *row = card.findChildren<ItemRow *>().value(0);
        ASSERT_TRUE(row);
        const Size sizes[] = {
                {"product", row->name()->font(), c.line, false},
                {"quantity", row->quantity()->font(), c.line, true},
                {"receipt number", card.header()->number()->font(), c.figure, true},
                {"strip elapsed", card.stageBanner()->timer()->font(), c.figure, true},
                {"footer elapsed", card.footer()->elapsedChip()->font(), c.figure, true},
                {"stage strip", card.stageBanner()->title()->font(), c.strong, true},
                {"main button", card.footer()->mainButton()->font(), c.strong, true},
                {"late tag", card.header()->lateTag()->font(), c.strong, true},
        };
        for (const Size &s : sizes) {
            SCOPED_TRACE(s.what);
            EXPECT_EQ(s.font.pixelSize(), s.px);
            EXPECT_EQ(s.font.bold(), s.bold);
        }
        // Catches labels the table above does not list: at either scale, no label may be under 16
        // px.
        for (QWidget *part : card.findChildren<QWidget *>()) {
            if (qobject_cast<GroundLabel *>(part) || qobject_cast<DataLabel *>(part)) {
                SCOPED_TRACE(part->objectName().toStdString());
                EXPECT_GE(part->font().pixelSize(), 16);
            }
        }
    }
    // A plain ratio would be 1024 / 1366, about 0.75, shrinking the 20 px lines to 15 px, under
    // the 16 px floor. Narrow screens therefore keep exactly 1.0.
    EXPECT_EQ(BoardStyle::scaleForWidth(1024), 1.0);
    EXPECT_EQ(BoardStyle::scaleForWidth(1366), 1.0);
}

TEST_F(ScreenTest, TheTopBarsTextsReadAndEveryControlTakesAFinger)
{
    // The reply and both orders are in place before the screen is built and signed in, so that
    // what it loads can already find them.
    backend.onJson(
            "GET", "/api/v1/menu/kitchens", 200,
            QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "kitchen"}, {"name", "Isti"}}}}});
    serverHas(order("a", "PREPARING", 2));
    serverHas(order("b", "READY", 20));
    makeScreen();
    signIn();
    emit services->realtime().connectionChanged(true);

    QList<Pair> pairs;
    for (const KdsFilter filter : kAllFilters) {
        // Colours are read after present(), because they depend on whether the tab is selected;
        // each tab contributes its text and its badge in both states.
        for (const bool selected : {false, true}) {
            TabButton &t = tab(filter);
            t.present(3, selected);
            const QString name = t.text() + (selected ? QStringLiteral(" selected") : QString());
            pairs.append({name, t.ink(), t.ground(), t.font().pixelSize(), t.font().bold()});
            pairs.append({name + QStringLiteral(" badge"), t.badgeInk(), t.badgeGround(),
                          t.font().pixelSize(), t.font().bold()});
        }
    }
    // The pill is read straight after the signal, so this relies on the new state reaching it
    // without a turn of the event loop.
    for (const bool online : {true, false}) {
        emit services->realtime().connectionChanged(online);
        ConnectionPill &pill = *bar().connectionPill();
        pairs.append({pill.text(), pill.ink(), pill.ground(), pill.font().pixelSize(),
                      pill.font().bold()});
    }
    // Only the clock's size is read from the widget; its ink, ground and weight are stated here
    // and must be kept in step with the bar.
    pairs.append({QStringLiteral("clock"), BoardColors::text(), BoardColors::page(),
                  bar().clock()->font().pixelSize(), true});
    // This banner stands alone, outside the screen, and is never shown; present() is enough to set
    // what is read from its label.
    ErrorBanner banner;
    banner.present(QStringLiteral("Xəta: server"));
    pairs.append({QStringLiteral("error"), banner.label()->textColour(), banner.label()->ground(),
                  banner.label()->font().pixelSize(), banner.label()->font().bold()});
    expectReadable(pairs);

    // Every control: at least 44 × 44; the card's buttons 48 high, the remove one square.
    QList<QWidget *> controls{bar().kitchenFilter(), bar().stopListButton(), bar().soundSwitch(),
                              bar().menuButton()};
    for (const KdsFilter filter : kAllFilters)
        controls.append(&tab(filter));
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_GE(control->height(), velmora::theme::AppTheme::kMinTouchSize);
        EXPECT_GE(control->width(), velmora::theme::AppTheme::kMinTouchSize);
    }
    // These are exact sizes, not minimums, so a larger button fails as well. The main button's
    // width is left open.
    for (OrderCard *card : screen->grid()->cards()) {
        EXPECT_EQ(card->footer()->mainButton()->height(), 48);
        EXPECT_EQ(card->footer()->removeButton()->size(), QSize(48, 48));
    }
    // The menu is fetched only after the click that opens it, and asserted before its entries are
    // read.
    QTest::mouseClick(bar().menuButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->menu());
    for (QAbstractButton *entry : screen->menu()->entries())
        EXPECT_GE(entry->height(), velmora::theme::AppTheme::kMinTouchSize);
    screen->menu()->close();
}
