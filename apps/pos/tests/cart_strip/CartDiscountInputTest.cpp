/*
 * Checks the rules for a typed cart discount without any widget. A mode, the typed text and a
 * subtotal go in; a preview text and either a percent or an error come out. One table runs
 * preview() and resolvePercent() on the same input, because a value can have a preview and still
 * be refused. The other tests take the results further: an error into its text in two languages,
 * and a percent into the question whether a manager is needed.
 */
#include "core/cart/CartDiscountInput.h"

#include "platform/i18n/Translations.h"

#include <gtest/gtest.h>

#include <variant>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using CartDiscountInput::Error;
using CartDiscountInput::Mode;

// Used in the message when the kind of result is wrong: it prints the percent, or the error as its
// enumerator's number.
std::string describe(const std::variant<double, Error> &resolved)
{
    if (const auto *percent = std::get_if<double>(&resolved))
        return "percent " + std::to_string(*percent);
    return "error " + std::to_string(int(std::get<Error>(resolved)));
}

TEST(CartDiscountInputTest, ThePreviewAndThePercentOfWhatIsTyped)
{
    struct Case
    {
        Mode mode;
        const char *typed;
        double subtotal;
        const char *preview;
        std::variant<double, Error> resolved;
    };
    // A dash stands for no preview: text that is not accepted as a number, a zero, or an amount
    // against a zero subtotal. Out of range values still get one: 100.01 percent of 20.00 is
    // 20.002, shown as 20.00, and 20.01 manat of 20.00 is 100.05 percent, shown as 100.1%.
    // Negative values count as not a number rather than out of range, and so does 1e400, which is
    // too large for a double.
    const Case cases[] = {
            // Percent: the decimal comma, the whole range, blanks around.
            {Mode::percent, "12,5", 20.0, "≈ 2.50 ₼", 12.5},
            {Mode::percent, " 7 ", 20.0, "≈ 1.40 ₼", 7.0},
            {Mode::percent, "100", 20.0, "≈ 20.00 ₼", 100.0},
            {Mode::percent, "100.01", 20.0, "≈ 20.00 ₼", Error::percentRange},
            {Mode::percent, "0", 20.0, "—", 0.0},
            {Mode::percent, "-0", 20.0, "—", 0.0},
            {Mode::percent, "-1", 20.0, "—", Error::notANumber},
            {Mode::percent, "on iki", 20.0, "—", Error::notANumber},
            {Mode::percent, "", 20.0, "—", Error::notANumber},
            {Mode::percent, "12.5%", 20.0, "—", Error::notANumber},
            {Mode::percent, "1,2,5", 20.0, "—", Error::notANumber},
            {Mode::percent, "nan", 20.0, "—", Error::notANumber},
            {Mode::percent, "inf", 20.0, "—", Error::notANumber},
            {Mode::percent, "1e400", 20.0, "—", Error::notANumber},
            // A free cart takes any percent from 0 to 100.
            {Mode::percent, "50", 0.0, "≈ 0.00 ₼", 50.0},
            // Manat: the share of the subtotal, up to all of it.
            {Mode::manat, "5", 20.0, "≈ 25.0%", 25.0},
            {Mode::manat, "2,5", 20.0, "≈ 12.5%", 12.5},
            {Mode::manat, "20", 20.0, "≈ 100.0%", 100.0},
            {Mode::manat, "20.00", 20.0, "≈ 100.0%", 100.0},
            {Mode::manat, "0", 20.0, "—", 0.0},
            {Mode::manat, "20.01", 20.0, "≈ 100.1%", Error::tooBig},
            {Mode::manat, "-1", 20.0, "—", Error::notANumber},
            {Mode::manat, "beş", 20.0, "—", Error::notANumber},
            {Mode::manat, "5", 0.0, "—", Error::zeroSubtotal},
            {Mode::manat, "0", 0.0, "—", Error::zeroSubtotal},
            // Not rounded: a third of 3.00 manat is a third of every line.
            {Mode::manat, "1", 3.0, "≈ 33.3%", 100.0 / 3.0},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // The same text occurs in both modes and with different subtotals, so it takes all three
        // values to name the failing row.
        SCOPED_TRACE(std::string(c.mode == Mode::percent ? "percent " : "manat ") + c.typed + " of "
                     + std::to_string(c.subtotal));
        EXPECT_EQ(CartDiscountInput::preview(c.mode, typed, c.subtotal),
                  QString::fromUtf8(c.preview));
        const auto resolved = CartDiscountInput::resolvePercent(c.mode, typed, c.subtotal);
        // This has to stop the test on a mismatch, because std::get on the alternative that is not
        // held throws.
        ASSERT_EQ(resolved.index(), c.resolved.index()) << describe(resolved);
        // A third of a hundred has no exact double, so the percents are compared with a few units
        // in the last place to spare.
        if (const auto *percent = std::get_if<double>(&c.resolved))
            EXPECT_DOUBLE_EQ(std::get<double>(resolved), *percent);
        else
            EXPECT_EQ(std::get<Error>(resolved), std::get<Error>(c.resolved));
    }
}

TEST(CartDiscountInputTest, TheErrorsReadInTheLanguageAndTooBigNamesTheSubtotal)
{
    const Translations en(QStringLiteral("en"));
    const Translations az(QStringLiteral("az"));
    EXPECT_EQ(CartDiscountInput::errorText(Error::tooBig, 20.0, en),
              QStringLiteral("Discount cannot exceed the total (20.00 ₼)"));
    // The subtotal is printed with two decimals, so 12.345 reads 12.35. The other errors are given
    // a subtotal as well, but their texts carry no amount.
    EXPECT_EQ(CartDiscountInput::errorText(Error::tooBig, 12.345, az),
              QStringLiteral("Endirim sumdan böyük ola bilməz (12.35 ₼)"));
    EXPECT_EQ(CartDiscountInput::errorText(Error::notANumber, 20.0, en),
              QStringLiteral("Enter a valid number"));
    EXPECT_EQ(CartDiscountInput::errorText(Error::zeroSubtotal, 0.0, az),
              QStringLiteral("Səbət dəyəri sıfırdır"));
    EXPECT_EQ(CartDiscountInput::errorText(Error::percentRange, 20.0, en),
              QStringLiteral("Percent must be between 0 and 100"));
}

TEST(CartDiscountInputTest, AManagerIsNeededAboveTwentyPercentOnly)
{
    // What a manat amount resolves to counts, not the amount; 1.12 of 5.60 is a
    // fifth whose division lands a hair above 20.
    const auto manat = [](const char *typed, double subtotal) {
        // Works just for amounts that resolve; for an error std::get would throw.
        return std::get<double>(CartDiscountInput::resolvePercent(
                Mode::manat, QString::fromLatin1(typed), subtotal));
    };
    struct Case
    {
        double percent;
        bool needsManager;
    };
    // The limit itself needs no manager: 20 percent, and 3 of 15.00, which is the same. 4.01 of
    // 20.00 is 20.05 percent and does. The tolerance that lets 1.12 of 5.60 through must therefore
    // stay smaller than 0.01, since 20.01 has to be caught.
    for (const Case &c : {Case{0.0, false}, Case{20.0, false}, Case{manat("3", 15.0), false},
                          Case{manat("1.12", 5.6), false}, Case{manat("4.01", 20.0), true},
                          Case{20.01, true}, Case{35.0, true}, Case{100.0, true}})
        EXPECT_EQ(CartDiscountInput::needsManager(c.percent), c.needsManager) << c.percent;
}

} // namespace
