/*
 * Checks that the order vocabularies keep their stored words, their listing order and their
 * labels. Tables pair each enum value with its word, and one shared helper runs them through the
 * writer and the reader of that vocabulary. Other tests feed near-miss words to the readers, which
 * must give no value, and to the label functions, which must show them unchanged. The last one
 * ties isOpen to the list of open statuses. Words are matched exactly, so changing one here means
 * that text already stored under the old word is no longer recognised.
 */
#include "platform/i18n/TranslationsProvider.h"
#include "orders/OrderVocabulary.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::orders;
using namespace velmora::platform;

namespace {

// One row of a vocabulary table; E is the enum, so a row cannot mix values of two vocabularies.
template<typename E>
struct WordCase
{
    E value;
    const char *word;
};

// Every value in its listing order: its word, and the word read back.
template<typename E, std::size_t N, std::size_t M>
void expectRoundTrips(const std::array<E, N> &all, const WordCase<E> (&cases)[M],
                      QString (*wordOf)(E), std::optional<E> (*fromWord)(const QString &))
{
    // Must come before the loop, which indexes `all` by the row count: with fewer values than
    // rows, all[i] would run past the end. A failed ASSERT leaves only this helper, so the calling
    // test goes on to its next vocabulary.
    ASSERT_EQ(N, M) << "every value needs a row";
    for (std::size_t i = 0; i < M; ++i) {
        const QString word = QString::fromLatin1(cases[i].word);
        // Position counts, not just membership: reordering a kAll... array fails here even when
        // each word still round-trips.
        EXPECT_EQ(all[i], cases[i].value) << "listed in this order: " << cases[i].word;
        EXPECT_EQ(wordOf(cases[i].value).toStdString(), cases[i].word);
        // Compared as an optional, so a word that is not recognised fails the check instead of
        // being dereferenced.
        EXPECT_EQ(fromWord(word), std::optional<E>(cases[i].value)) << cases[i].word;
    }
}

TEST(OrderVocabulary, EveryValueRoundTripsThroughItsStoredWord)
{
    const WordCase<OrderType> types[] = {
            {OrderType::dineIn, "DINE_IN"},
            {OrderType::takeaway, "TAKEAWAY"},
            {OrderType::delivery, "DELIVERY"},
            {OrderType::express, "EXPRESS"},
    };
    expectRoundTrips(kAllOrderTypes, types, &orderTypeWord, &orderTypeFromWord);

    // The enum name and the stored word can differ: `voided` is stored as "VOID", and "VOIDED" is
    // refused further down.
    const WordCase<OrderStatus> statuses[] = {
            {OrderStatus::open, "OPEN"},           {OrderStatus::preparing, "PREPARING"},
            {OrderStatus::ready, "READY"},         {OrderStatus::served, "SERVED"},
            {OrderStatus::paid, "PAID"},           {OrderStatus::voided, "VOID"},
            {OrderStatus::cancelled, "CANCELLED"},
    };
    expectRoundTrips(kAllOrderStatuses, statuses, &orderStatusWord, &orderStatusFromWord);

    // Underscores belong to the code and follow no common pattern: "PASHABANK" has none,
    // "KAPITAL_PAY" has one.
    const WordCase<PaymentMethod> methods[] = {
            {PaymentMethod::cash, "CASH"},
            {PaymentMethod::card, "CARD"},
            {PaymentMethod::pashaBank, "PASHABANK"},
            {PaymentMethod::azSmart, "AZSMART"},
            {PaymentMethod::m10, "M10"},
            {PaymentMethod::million, "MILLION"},
            {PaymentMethod::birKart, "BIRKART"},
            {PaymentMethod::kapitalPay, "KAPITAL_PAY"},
            {PaymentMethod::applePay, "APPLE_PAY"},
            {PaymentMethod::googlePay, "GOOGLE_PAY"},
    };
    expectRoundTrips(kAllPaymentMethods, methods, &paymentMethodCode, &paymentMethodFromCode);

    // An unsent line is stored as "NEW", a word that the order status reader does not accept.
    const WordCase<OrderLineStatus> lineStatuses[] = {
            {OrderLineStatus::unsent, "NEW"},
            {OrderLineStatus::sent, "SENT"},
    };
    expectRoundTrips(kAllOrderLineStatuses, lineStatuses, &orderLineStatusWord,
                     &orderLineStatusFromWord);

    const WordCase<TableStatus> tableStatuses[] = {
            {TableStatus::free, "FREE"},
            {TableStatus::occupied, "OCCUPIED"},
            {TableStatus::reserved, "RESERVED"},
            {TableStatus::cleaning, "CLEANING"},
    };
    expectRoundTrips(kAllTableStatuses, tableStatuses, &tableStatusWord, &tableStatusFromWord);
}

TEST(OrderVocabulary, LineAndTableWordsMatchExactly)
{
    // Besides wrong case and stray blanks, the list holds "OPEN", which is a word of the order
    // statuses but must mean nothing for a line or a table.
    const QStringList odd = {QString(),
                             QStringLiteral("new"),
                             QStringLiteral(" SENT"),
                             QStringLiteral("Free"),
                             QStringLiteral("OCCUPIED "),
                             QStringLiteral("OPEN"),
                             QStringLiteral("BUSY")};
    for (const QString &word : odd) {
        EXPECT_FALSE(orderLineStatusFromWord(word).has_value()) << word.toStdString();
        EXPECT_FALSE(tableStatusFromWord(word).has_value()) << word.toStdString();
    }
}

// Each known word shows its label from the text table; any other word, or a
// known one in another case, is shown as it is.
TEST(OrderVocabulary, LabelsComeFromTheTextTableAndUnknownWordsShowAsTheyAre)
{
    // `key` and `english` are either both set or both null; null means that the label is the word
    // itself.
    struct Case
    {
        QString (*label)(const QString &);
        const char *word;
        const char *key; // none: the word itself
        const char *english;
    };
    // Labels need not resemble the stored word: an order in status "OPEN" is shown as "New".
    // "CANCELLED" is read as a status, yet its row expects the bare word, with no text key.
    const Case cases[] = {
            {&orderStatusLabel, "OPEN", "ops.statusNew", "New"},
            {&orderStatusLabel, "PREPARING", "ops.statusPreparing", "Preparing"},
            {&orderStatusLabel, "READY", "ops.statusReady", "Ready"},
            {&orderStatusLabel, "SERVED", "ops.statusServed", "Served"},
            {&orderStatusLabel, "PAID", "ops.statusPaid", "Paid"},
            {&orderStatusLabel, "VOID", "ops.statusVoid", "Voided"},
            {&orderStatusLabel, "CANCELLED", nullptr, nullptr},
            {&orderStatusLabel, "open", nullptr, nullptr},
            {&orderStatusLabel, "", nullptr, nullptr},
            {&orderTypeLabel, "DINE_IN", "ops.typeDineIn", "Dine-in"},
            {&orderTypeLabel, "TAKEAWAY", "ops.typeTakeaway", "Take-away"},
            {&orderTypeLabel, "DELIVERY", "ops.delivery", "Delivery"},
            {&orderTypeLabel, "EXPRESS", "ops.typeExpress", "Express"},
            {&orderTypeLabel, "PICKUP", nullptr, nullptr},
            {&tableStatusLabel, "FREE", "table.statusFree", "Free"},
            {&tableStatusLabel, "OCCUPIED", "table.statusOccupied", "Occupied"},
            {&tableStatusLabel, "RESERVED", "table.statusReserved", "Reserved"},
            {&tableStatusLabel, "CLEANING", "table.statusCleaning", "Cleaning"},
            {&tableStatusLabel, "free", nullptr, nullptr},
    };
    // The expected label is taken from the provider's current texts, so the test does not depend
    // on which language is set; the second table is fixed to English to check the actual wording.
    const Translations &texts = translationsProvider().state();
    const Translations english(QStringLiteral("en"));
    for (const Case &c : cases) {
        const QString word = QString::fromLatin1(c.word);
        const QString expected = c.key ? texts.t(c.key) : word;
        EXPECT_EQ(c.label(word), expected) << c.word;
        // The check above takes its expectation from the text table, so it would not notice a
        // changed wording; this one compares with a literal.
        if (c.key)
            EXPECT_EQ(english.t(QString::fromLatin1(c.key)), QString::fromLatin1(c.english));
    }
}

TEST(OrderVocabulary, UnknownOrOddWordsGiveNoValue)
{
    // The three readers return optionals of different enums; wrapping each as a yes-or-no function
    // lets one loop run them all.
    const std::function<bool(const QString &)> readers[] = {
            [](const QString &w) { return orderTypeFromWord(w).has_value(); },
            [](const QString &w) { return orderStatusFromWord(w).has_value(); },
            [](const QString &w) { return paymentMethodFromCode(w).has_value(); },
    };
    // Each word must be unknown to all three readers, so a valid word of any one of them cannot be
    // listed. "NEW" and "SENT" qualify because they are line statuses. The "DINE_IN" with a
    // trailing null character guards against a comparison that stops at the null and takes it for
    // the plain word.
    const QStringList odd = {
            QString(),
            QStringLiteral(""),
            QStringLiteral(" "),
            QStringLiteral("dine_in"),
            QStringLiteral("Dine_In"),
            QStringLiteral(" DINE_IN"),
            QStringLiteral("DINE_IN "),
            QStringLiteral("DINE IN"),
            QStringLiteral("DINEIN"),
            QStringLiteral("paid"),
            QStringLiteral("PAID\n"),
            QStringLiteral("VOIDED"),
            QStringLiteral("Void"),
            QStringLiteral("CANCELED"),
            QStringLiteral("NEW"),
            QStringLiteral("SENT"),
            QStringLiteral("cash"),
            QStringLiteral("CASH,CARD"),
            QStringLiteral("KAPITAL PAY"),
            QStringLiteral("PASHA_BANK"),
            QStringLiteral("DINE_IN") + QChar(u'\0'),
            QStringLiteral("ÖDƏNİŞ"),
    };
    for (const QString &word : odd) {
        for (const auto &reads : readers)
            EXPECT_FALSE(reads(word)) << '"' << word.toStdString() << '"';
    }
}

TEST(OrderVocabulary, AnOrderIsOpenUntilItIsPaidVoidedOrCancelled)
{
    // Serving does not close an order: `served` still counts as open, and only the three final
    // statuses do not.
    const std::pair<OrderStatus, bool> cases[] = {
            {OrderStatus::open, true},       {OrderStatus::preparing, true},
            {OrderStatus::ready, true},      {OrderStatus::served, true},
            {OrderStatus::paid, false},      {OrderStatus::voided, false},
            {OrderStatus::cancelled, false},
    };
    for (const auto &[status, open] : cases)
        EXPECT_EQ(isOpen(status), open) << orderStatusWord(status).toStdString();
    // The list and isOpen must agree: a status that stops being open has to leave
    // kOpenOrderStatuses as well, or this fails.
    for (OrderStatus status : kOpenOrderStatuses)
        EXPECT_TRUE(isOpen(status));
}

} // namespace
