/*
 * Checks the functions that turn an order's data into what its card shows: labels, colours, frame,
 * grouping and tags. Most tests are tables of input and expected output, run in a loop with a
 * trace that names the failing row. Some colours are written as numbers, which pins the exact
 * shade, and others are taken from the board's palette, which pins only the choice of entry. The
 * shown texts are Azerbaijani, so letters outside Latin-1 and the language's own rules for
 * capitals matter throughout.
 */
#include "ui/board/BoardColors.h"
#include "ui/board/CardRules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace velmora::orders;

using namespace std::chrono_literals;
using namespace velmora::kds;

namespace {

// fromRgb ignores the alpha bits, so the six-digit numbers in the tables give opaque colours.
QColor hex(QRgb value)
{
    return QColor::fromRgb(value);
}

KdsOrderItem line(const QString &name, std::optional<QString> category,
                  const QString &status = QStringLiteral("NEW"))
{
    KdsOrderItem item;
    item.productName = name;
    item.categoryName = std::move(category);
    item.status = status;
    return item;
}

} // namespace

TEST(CardRules, StatusGivesStageAndMainButton)
{
    struct Case
    {
        const char *status;
        const char *stage;
        QRgb stageColour;
        const char *action; // none: the served indicator instead
        // Not compared when there is no action, so the served row's zero means nothing.
        QRgb actionColour;
    };
    // Status words are matched with their case: "open" ends in the same general stage as "PAID"
    // and the empty word, not in the stage of "OPEN".
    const Case cases[] = {
            {"OPEN", "YENİ", 0x06B6D4, "BAŞLA", 0x4A90FF},
            {"PREPARING", "HAZIRLANIR", 0xEA580C, "HAZIR", 0x34D399},
            {"READY", "HAZIR", 0x22C55E, "VERİLDİ", 0x6E7889},
            {"SERVED", "VERİLDİ", 0x64748B, nullptr, 0},
            {"PAID", "AKTİV", 0x4A90FF, "DAVAM", 0x4A90FF},
            {"", "AKTİV", 0x4A90FF, "DAVAM", 0x4A90FF},
            {"open", "AKTİV", 0x4A90FF, "DAVAM", 0x4A90FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const StageMeta stage = resolveStageMeta(orderStatusFromWord(QString::fromUtf8(c.status)));
        // The labels hold letters such as İ and Ə, which Latin-1 lacks, so the literals are read
        // as UTF-8.
        EXPECT_EQ(stage.label, QString::fromUtf8(c.stage));
        EXPECT_EQ(stage.colour, hex(c.stageColour));
        const ActionConfig action = actionFor(orderStatusFromWord(QString::fromUtf8(c.status)));
        // A served order has no further step, so its button is absent; an unknown status still
        // gets one.
        EXPECT_EQ(action.present, c.action != nullptr);
        if (c.action) {
            EXPECT_EQ(action.label, QString::fromUtf8(c.action));
            EXPECT_EQ(action.colour, hex(c.actionColour));
        }
    }
}

TEST(CardRules, SourceIsReadFromTheVeryStartOfTheNotesCaseSensitively)
{
    struct Case
    {
        std::optional<QString> notes;
        const char *label;
        QRgb colour;
        bool online;
    };
    // Nothing has to follow the closing bracket, and text may touch it, as in "[YANDEX_FOOD]x". A
    // leading space, small letters or a word before the tag all give the plain source with an
    // empty label. Two different tags share the QR label and colour.
    const Case cases[] = {
            {QStringLiteral("[WOLT] zəng edin"), "Wolt", 0x009DE0, true},
            {QStringLiteral("[BOLT_FOOD]"), "Bolt Food", 0x34D186, true},
            {QStringLiteral("[YANDEX_FOOD]x"), "Yandex Food", 0xFC3F1D, true},
            {QStringLiteral("[QR] masa 4"), "QR Menyu", 0x8B5CF6, true},
            {QStringLiteral("[CUSTOMER_APP]"), "QR Menyu", 0x8B5CF6, true},
            {QStringLiteral(" [WOLT]"), "", 0x2C3852, false},
            {QStringLiteral("[wolt]"), "", 0x2C3852, false},
            {QStringLiteral("qeyd [WOLT]"), "", 0x2C3852, false},
            {QString(), "", 0x2C3852, false},
            {std::nullopt, "", 0x2C3852, false},
    };
    for (const Case &c : cases) {
        // value_or replaces only a missing value; a null string prints as empty, so the last two
        // rows can be told apart in a failure.
        SCOPED_TRACE(c.notes.value_or(QStringLiteral("<none>")).toStdString());
        const SourceMeta source = resolveSourceMeta(c.notes);
        EXPECT_EQ(source.label, QString::fromUtf8(c.label));
        EXPECT_EQ(source.colour, hex(c.colour));
        EXPECT_EQ(source.online, c.online);
    }
    EXPECT_EQ(
            sourceStripText(resolveSourceMeta(QStringLiteral("[BOLT_FOOD]")), QStringLiteral("az")),
            QStringLiteral("ONLAYN — BOLT FOOD"));
    EXPECT_EQ(courierChipText(OrderType::delivery), QStringLiteral("🚚 Kuryer aparır"));
    EXPECT_EQ(courierChipText(OrderType::takeaway), QStringLiteral("🛍 Müştəri götürür"));
}

TEST(CardRules, QuantityAndElapsedTexts)
{
    // A whole number has no decimal point and other values are rounded to one decimal: 0.33 gives
    // 0.3, and 2.25, which a double holds exactly, gives 2.3. 1e16 must come out in full digits,
    // without an exponent, and is far too large for a 32-bit integer.
    const std::pair<double, const char *> quantities[] = {
            {2.0, "2"},   {1.0, "1"},    {0.5, "0.5"},
            {1.5, "1.5"}, {0.33, "0.3"}, {2.25, "2.3"},
            {0, "0"},     {12, "12"},    {1e16, "10000000000000000"},
    };
    for (const auto &[quantity, text] : quantities) {
        SCOPED_TRACE(quantity);
        EXPECT_EQ(qty(quantity), QString::fromLatin1(text));
    }
    // Milliseconds are cut, so 59999 ms is still 59s. From one minute on the seconds have two
    // digits: 725 s is 12 times 60 plus 5, so "12d 05s". Minutes do not roll over into hours: 72 h
    // and 1 s is 259201 s, or 4320 minutes and 1 second. A negative time, as from a clock running
    // behind, reads 0s.
    const std::pair<std::chrono::milliseconds, const char *> times[] = {
            {0ms, "0s"},      {999ms, "0s"},           {45s, "45s"},      {59s, "59s"},
            {59999ms, "59s"}, {60s, "1d 00s"},         {725s, "12d 05s"}, {3600s, "60d 00s"},
            {-5s, "0s"},      {72h + 1s, "4320d 01s"},
    };
    for (const auto &[elapsed, text] : times) {
        SCOPED_TRACE(elapsed.count());
        EXPECT_EQ(elapsedText(elapsed), QString::fromUtf8(text));
    }
}

TEST(CardRules, LinesGroupByUpperCasedCategoryInFirstSeenOrder)
{
    // The categories differ in case, in the dotted i, and in being unset or a null string, and
    // their lines are mixed so that grouping has to gather them again.
    const QList<KdsOrderItem> items{
            line("Margarita", QStringLiteral("Pizza")), line("Ayran", QStringLiteral("İçkilər")),
            line("Pepperoni", QStringLiteral("pizza")), line("Çörək", std::nullopt),
            line("Su", QStringLiteral("içkilər")),      line("Salfet", QString()),
    };
    auto names = [](const CategoryGroup &g) {
        QStringList n;
        for (const KdsOrderItem &i : g.items)
            n.append(i.productName);
        return n;
    };
    // Azerbaijani raises i to İ, so "İçkilər" and "içkilər" are one heading.
    const QList<CategoryGroup> groups = groupByCategory(items, QStringLiteral("az"));
    // An ASSERT, because the lines below index the list and would run past the end of a shorter
    // one.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].heading, QStringLiteral("PİZZA"));
    EXPECT_EQ(groups[1].heading, QStringLiteral("İÇKİLƏR"));
    // An unset and a null category share this heading. It comes third because Çörək, the first
    // line without a category, follows the first pizza and the first drink.
    EXPECT_EQ(groups[2].heading, QStringLiteral("DİGƏR"));
    EXPECT_EQ(names(groups[0]), (QStringList{"Margarita", "Pepperoni"}));
    EXPECT_EQ(names(groups[1]), (QStringList{"Ayran", "Su"}));
    EXPECT_EQ(names(groups[2]), (QStringList{"Çörək", "Salfet"}));

    // English raises i to I: the dotted and the dotless spelling stay apart.
    const QList<CategoryGroup> english = groupByCategory(items, QStringLiteral("en"));
    ASSERT_EQ(english.size(), 4);
    EXPECT_EQ(english[0].heading, QStringLiteral("PIZZA"));
    EXPECT_EQ(english[1].heading, QStringLiteral("İÇKILƏR"));
    // Su is the fifth line and finds no heading of its own spelling, so it opens a new group
    // behind the one for lines without a category.
    EXPECT_EQ(english[3].heading, QStringLiteral("IÇKILƏR"));
    EXPECT_EQ(names(english[3]), QStringList{"Su"});
    EXPECT_TRUE(groupByCategory({}, QStringLiteral("az")).isEmpty());
}

TEST(CardRules, UrgencyGivesFrameStripAndTheFooterColourByMinutesAlone)
{
    using namespace BoardColors;
    // Without notes the source is not online, so the frame has no source colour to take.
    const SourceMeta own = resolveSourceMeta(std::nullopt);
    const SourceMeta bolt = resolveSourceMeta(QStringLiteral("[BOLT_FOOD]"));
    const StageMeta preparing = resolveStageMeta(OrderStatus::preparing);
    const StageMeta ready = resolveStageMeta(OrderStatus::ready);

    // Urgency comes before the source: this order is from Bolt Food, yet its edge is the danger
    // colour.
    const CardFrame critical = cardFrame(UrgencyLevel::critical, preparing, bolt);
    EXPECT_EQ(critical.edge, danger());
    EXPECT_EQ(critical.width, 3.0);
    EXPECT_TRUE(critical.glow);
    const CardFrame late = cardFrame(UrgencyLevel::warning, preparing, own);
    EXPECT_EQ(late.edge, caution());
    EXPECT_EQ(late.width, 2.5);
    EXPECT_FALSE(late.glow);
    // Only a calm card shows where its order came from, and an online source then comes before the
    // stage.
    const CardFrame calmOnline = cardFrame(UrgencyLevel::normal, preparing, bolt);
    EXPECT_EQ(calmOnline.edge, boltFood());
    EXPECT_EQ(calmOnline.width, 2.0);
    const CardFrame calmOwn = cardFrame(UrgencyLevel::none, ready, own);
    // Neither urgent nor online, so the edge is the stage colour at half strength over the card's
    // panel, with the thinnest line of the four.
    EXPECT_EQ(calmOwn.edge, over(stageReady(), 0.5, cardPanel()));
    EXPECT_EQ(calmOwn.width, 1.5);
    EXPECT_EQ(calmOwn.ground, cardPanel());

    // Urgency puts a warning in front of the stage label without replacing it, so the cook still
    // sees the stage.
    EXPECT_EQ(stageStrip(UrgencyLevel::critical, preparing).text,
              QStringLiteral("⚠ GECİKİR — HAZIRLANIR"));
    EXPECT_EQ(stageStrip(UrgencyLevel::warning, resolveStageMeta(OrderStatus::open)).text,
              QStringLiteral("⏱ DİQQƏT — YENİ"));
    EXPECT_EQ(stageStrip(UrgencyLevel::none, ready).text, QStringLiteral("HAZIR"));
    EXPECT_EQ(stageStrip(UrgencyLevel::none, ready).ground, stageReady());

    // The colour changes exactly at 5 and at 15 minutes, and each limit belongs to the later
    // colour. No status is passed in, so a ready order of 15 minutes is red as well.
    const std::pair<std::chrono::milliseconds, QColor> chips[] = {
            {0s, success()},          {4min + 59s, success()}, {5min, warning()},
            {14min + 59s, warning()}, {15min, danger()},       {20h, danger()},
    };
    for (const auto &[elapsed, colour] : chips) {
        SCOPED_TRACE(elapsed.count());
        EXPECT_EQ(elapsedColour(elapsed), colour);
    }
}

TEST(CardRules, HeaderTextsAndTags)
{
    KdsOrder order;
    // A short id is shown whole and a longer one is cut to its first six characters; an order
    // number, once set, replaces the id.
    order.id = QStringLiteral("abc");
    EXPECT_EQ(receiptTitle(order), QStringLiteral("Çek №abc"));
    order.id = QStringLiteral("0123456789");
    EXPECT_EQ(receiptTitle(order), QStringLiteral("Çek №012345"));
    order.orderNumber = QStringLiteral("A-17");
    EXPECT_EQ(receiptTitle(order), QStringLiteral("Çek №A-17"));

    struct Case
    {
        std::optional<QString> table;
        const char *type;
        const char *text;
    };
    // The table decides before the type, so a delivery with table 5 still reads "Stol 5". An empty
    // table number counts as none, and a dine-in order without a table gets a dash.
    const Case places[] = {
            {QStringLiteral("5"), "DELIVERY", "Stol 5"},
            {std::nullopt, "TAKEAWAY", "Götür"},
            {std::nullopt, "DELIVERY", "Çatdırılma"},
            {std::nullopt, "DINE_IN", "—"},
            {QString(), "DINE_IN", "—"},
    };
    for (const Case &c : places) {
        SCOPED_TRACE(c.text);
        order.tableNumber = c.table;
        order.orderType = orderTypeFromWord(QString::fromLatin1(c.type));
        EXPECT_EQ(placeLine(order).text, QString::fromUtf8(c.text));
    }

    // The result is empty for a line that needs no tag, as PREPARING shows below, so the arrow is
    // used only on states that must have one.
    EXPECT_EQ(lineTag(line("x", {}, "VOID"))->text, QStringLiteral("LƏĞV"));
    EXPECT_EQ(lineTag(line("x", {}, "CANCELLED"))->colour, BoardColors::danger());
    EXPECT_EQ(lineTag(line("x", {}, "READY"))->text, QStringLiteral("HAZIR"));
    EXPECT_FALSE(lineTag(line("x", {}, "PREPARING")));
    // Each modifier has its own plus sign; the dot only separates them.
    EXPECT_EQ(modifiersText({"Pendir", "Sous"}), QStringLiteral("+ Pendir · + Sous"));

    // Spaces and line breaks alone are no note, so the card draws no empty note box.
    order.notes = QStringLiteral("  \n ");
    EXPECT_FALSE(orderNote(order));
    // The source tag stays in the note's text, although the source is also read from it.
    order.notes = QStringLiteral("[WOLT] qapıda zəng");
    EXPECT_EQ(orderNote(order), QStringLiteral("[WOLT] qapıda zəng"));
}
