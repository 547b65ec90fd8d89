// The report cards' rules on the cards themselves: payment methods labelled
// and coloured in any letter case, payment and sales-type shares of the sum,
// the best sellers' bars against the first one, and the sales types' order.
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "features/reports/ReportCards.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"
#include "uikit/ShareBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Reads report cards back the way a user sees them: each test builds a card from plain data, finds
// its rows or bars by object name and compares their texts or fill with a table of cases. textsIn
// gathers the label texts of one row, so the tests need not know which label holds what. The cards
// are built without a parent and held in a unique_ptr, which frees them after each case. The tests
// share the program's one translations provider, so the fixture puts its language back.
QStringList textsIn(const QWidget *row)
{
    QStringList texts;
    for (const DataLabel *label : row->findChildren<DataLabel *>())
        texts << label->text();
    return texts;
}

// The provider outlives a single test, so a language set in one would carry over into the next.
// TearDown also runs after a fatal failure, which a line at the end of the test body would not.
class ReportCardsTest : public ::testing::Test
{
protected:
    void SetUp() override { before = translationsProvider().state().languageCode(); }
    void TearDown() override { translationsProvider().setLanguage(before); }
    QString before;
};

} // namespace

TEST_F(ReportCardsTest, MethodsAreLabelledAndColouredInAnyLetterCase)
{
    struct Case
    {
        const char *method;
        const char *key; // null: shown as sent
        QColor colour;
    };
    // Known codes get their label and colour in any spelling. Other codes, such as crypto, keep
    // the text they came with and share the neutral colour.
    const Case cases[] = {
            {"CASH", tr::flowReportsMethodCash, AppTheme::accent()},
            {"cash", tr::flowReportsMethodCash, AppTheme::accent()},
            {"Card", tr::flowReportsMethodCard, AppTheme::primary()},
            {"m10", nullptr, AppTheme::color(Semantic::combo)},
            {"transfer", tr::flowReportsMethodTransfer, AppTheme::color(Semantic::warning)},
            {"gift_card", tr::flowReportsMethodGiftCard, AppTheme::color(Semantic::discount)},
            {"Gift_Card", tr::flowReportsMethodGiftCard, AppTheme::color(Semantic::discount)},
            {"crypto", nullptr, AppTheme::color(Semantic::neutral)},
            {"", nullptr, AppTheme::color(Semantic::neutral)},
    };
    // Azerbaijani and Turkish raise i to İ: a code must still match there.
    for (const char *language : {"az", "tr", "ru", "en"}) {
        // Set before the labels are worked out, since t() translates into the language in force at
        // the call.
        translationsProvider().setLanguage(QLatin1String(language));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.method);
            const QString method = QString::fromLatin1(c.method);
            // Three outcomes: a code with a key is translated, m10 is written M10 in each
            // language, and the rest stays as sent.
            const QString label = c.key ? t(c.key)
                    : method.compare(QLatin1String("m10"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("M10")
                    : method;
            EXPECT_EQ(reportMethodLabel(method), label);
            EXPECT_EQ(reportMethodColor(method), c.colour);
        }
    }
}

TEST_F(ReportCardsTest, PaymentSharesAreWholePercentOfTheSumOfAllAmounts)
{
    struct Case
    {
        const char *name;
        std::vector<double> amounts;
        QStringList shares;
    };
    // A share is its amount over the sum of all, rounded by itself: 1 of 3 is 33 % and 2 of 3 is
    // 67 %. Three equal amounts therefore show 33 % each and make 99, with nothing added to reach
    // 100. When the sum is 0, as with 5 and -5, the shares are 0 instead of a division by zero.
    const Case cases[] = {
            {"three to one", {30, 10}, {"75%", "25%"}},
            {"thirds round each", {1, 2}, {"33%", "67%"}},
            {"three equal", {1, 1, 1}, {"33%", "33%", "33%"}},
            {"nothing paid", {0, 0}, {"0%", "0%"}},
            {"a refund cancels the sum", {5, -5}, {"0%", "0%"}},
            {"a sliver", {0.004, 99.996}, {"0%", "100%"}},
    };
    // One name per amount, so a case can have at most three amounts.
    const QStringList methods{"CASH", "CARD", "M10"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PaymentBreakdown> payments;
        for (size_t i = 0; i < c.amounts.size(); ++i)
            payments.append({methods[int(i)], 1, c.amounts[i]});
        std::unique_ptr<QWidget> card(reportPaymentsCard(payments, nullptr));
        QStringList shares;
        for (const PaymentBreakdown &p : payments) {
            const auto *row =
                    card->findChild<QWidget *>(QStringLiteral("reportPayment_") + p.method);
            ASSERT_NE(row, nullptr) << p.method.toStdString();
            // The share is told apart from the row's other labels by its percent sign. A row
            // without one leaves the list short, and the comparison fails.
            for (const QString &text : textsIn(row))
                if (text.endsWith(QLatin1Char('%')))
                    shares << text;
        }
        EXPECT_EQ(shares, c.shares);
    }
}

TEST_F(ReportCardsTest, BestSellerBarsAreRevenueOverTheFirstClampedToFull)
{
    struct Case
    {
        const char *name;
        std::vector<double> revenues; // the server's order
        std::vector<double> fills;
    };
    // The first product sets the scale even when it is not the largest: 100 over a first of 50
    // would be 2.0 and is held at 1.0. A first of zero or less leaves all the bars empty, and -5
    // over 80 is raised to 0.0.
    const Case cases[] = {
            {"falling", {100, 50, 0}, {1.0, 0.5, 0.0}},
            {"a later one above the first is full", {50, 100}, {1.0, 1.0}},
            {"a first of nothing fills none", {0, 10}, {0.0, 0.0}},
            {"a negative first fills none", {-10, 5}, {0.0, 0.0}},
            {"a negative later one is empty", {80, -5}, {1.0, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TopProduct> products;
        // The products share one name, so the bars are told apart by their place alone.
        for (double revenue : c.revenues)
            products.append({QStringLiteral("Plov"), 1, revenue});
        std::unique_ptr<QWidget> card(reportTopProductsCard(products, nullptr));
        std::vector<double> fills;
        for (const ShareBar *bar : card->findChildren<ShareBar *>(QStringLiteral("reportTopBar")))
            fills.push_back(bar->share());
        // Compared without a tolerance, which works because 0, 0.5 and 1 are exact as doubles.
        EXPECT_EQ(fills, c.fills);
    }
}

TEST_F(ReportCardsTest, SalesTypesAreListedByAmountHighestFirstWithTheirShares)
{
    // Builds one row with a count of 1; std::nullopt stands for a sale without a channel.
    const auto row = [](const char *type, std::optional<QString> channel, double amount) {
        return SalesTypeBreakdown{QLatin1String(type), std::move(channel), 1, amount};
    };
    struct Case
    {
        const char *name;
        QList<SalesTypeBreakdown> types; // the server's order
        QList<int> order;                // indexes into types, as listed
        QStringList shares;
    };
    // Sorting must be stable: amounts 20, 20 and 60 are listed as 2, 0, 1, with the two equal ones
    // in the order they came. Shares on this card have a space before the percent sign, unlike
    // those of the payments card.
    const Case cases[] = {
            {"the larger dine-in above the channel",
             {row("DELIVERY", QStringLiteral("Bolt"), 10), row("DINE_IN", std::nullopt, 30)},
             {1, 0},
             {"75 %", "25 %"}},
            {"equal amounts keep the server's order",
             {row("TAKEAWAY", std::nullopt, 20), row("DELIVERY", std::nullopt, 20),
              row("DINE_IN", std::nullopt, 60)},
             {2, 0, 1},
             {"60 %", "20 %", "20 %"}},
            {"nothing sold has no share",
             {row("DINE_IN", std::nullopt, 0), row("TAKEAWAY", std::nullopt, 0)},
             {0, 1},
             {"0 %", "0 %"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> card(reportSalesTypeCard(c.types, nullptr));
        const QList<QWidget *> rows =
                card->findChildren<QWidget *>(QStringLiteral("reportSalesType"));
        // Fatal, because the loop below uses each row's position as an index into the order.
        ASSERT_EQ(rows.size(), c.order.size());
        QStringList shares;
        for (int i = 0; i < rows.size(); ++i) {
            // Goes from the place in the list to the server's position, so the label and amount
            // expected here are those of the entry that should stand there.
            const SalesTypeBreakdown &expected = c.types[c.order[i]];
            EXPECT_TRUE(textsIn(rows[i]).contains(expected.label())) << i;
            EXPECT_TRUE(textsIn(rows[i]).contains(reportMoney(expected.amount))) << i;
            shares << rows[i]->findChild<DataLabel *>(QStringLiteral("reportSalesTypeShare"))
                              ->text();
        }
        EXPECT_EQ(shares, c.shares);
    }
}
