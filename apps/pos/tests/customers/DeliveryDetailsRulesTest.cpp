/*
 * Feeds filled-in delivery forms to deliveryDetailsToSave and checks the result: either a problem
 * with nothing to write, or the trimmed values, the fee, the arrival time and the order note. The
 * second test passes such a result on to CartNotifier, to show how an emptied fee field differs
 * from a field the save leaves alone. The current time is a parameter, so the expected arrival
 * times in the table are exact.
 */
#include "core/customers/DeliveryDetailsRules.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

using Problem = DeliveryDetailsProblem;

TEST(DeliveryDetailsRules, WhatASaveWritesOrRefuses)
{
    const QDateTime now(QDate(2025, 3, 7), QTime(14, 0));
    const QString longAddress = QString(600, QLatin1Char('a'));
    // For a refused form the loop compares the problem alone; the fee, clearsFee, etaMinutes and
    // notes of such a row are not read.
    struct Case
    {
        const char *name;
        DeliveryDetailsForm form;
        Problem problem;
        std::optional<double> fee; // written fee
        // Tells an emptied fee field from a fee of zero: blank gives no fee and true, "0" gives
        // 0.0 and false.
        bool clearsFee;
        // Minutes added to now, after the fallback has been applied.
        int etaMinutes;
        std::optional<QString> notes;
    };
    // Each form lists address, phone, fee, minutes and note. A bad fee refuses the save, but bad
    // minutes do not: text, fractions and numbers outside 1 to 600 fall back to 30, so "600" stays
    // 600 and "601" becomes 30. The phone is measured after trimming, which is why " 1234 " counts
    // as four characters and is too short.
    const Case cases[] = {
            {"comma fee",
             {"Nizami 12", "+994 50 123", "2,5", "45", ""},
             Problem::none,
             2.5,
             false,
             45,
             {}},
            {"fee kept to cents",
             {"Nizami 12", "12345", "2.555", "", ""},
             Problem::none,
             2.56,
             false,
             30,
             {}},
            {"empty fee is no fee",
             {"Nizami 12", "12345", "  ", "30", ""},
             Problem::none,
             {},
             true,
             30,
             {}},
            {"zero fee", {"Nizami 12", "12345", "0", "30", ""}, Problem::none, 0.0, false, 30, {}},
            {"letters fee",
             {"Nizami 12", "12345", "abc", "30", ""},
             Problem::feeUnreadable,
             {},
             false,
             0,
             {}},
            {"two marks",
             {"Nizami 12", "12345", "2,5.1", "30", ""},
             Problem::feeUnreadable,
             {},
             false,
             0,
             {}},
            {"infinite fee",
             {"Nizami 12", "12345", "inf", "30", ""},
             Problem::feeUnreadable,
             {},
             false,
             0,
             {}},
            {"negative fee",
             {"Nizami 12", "12345", "-1", "30", ""},
             Problem::feeNegative,
             {},
             false,
             0,
             {}},
            {"blank address",
             {"   ", "12345", "1", "30", ""},
             Problem::addressMissing,
             {},
             false,
             0,
             {}},
            {"phone of four",
             {"Nizami 12", " 1234 ", "1", "30", ""},
             Problem::phoneTooShort,
             {},
             false,
             0,
             {}},
            {"phone of five",
             {"Nizami 12", "12345", "1", "30", ""},
             Problem::none,
             1.0,
             false,
             30,
             {}},
            {"eta letters",
             {"Nizami 12", "12345", "", "soon", ""},
             Problem::none,
             {},
             true,
             30,
             {}},
            {"eta blank", {"Nizami 12", "12345", "", "", ""}, Problem::none, {}, true, 30, {}},
            {"eta fraction",
             {"Nizami 12", "12345", "", "12.5", ""},
             Problem::none,
             {},
             true,
             30,
             {}},
            {"eta zero", {"Nizami 12", "12345", "", "0", ""}, Problem::none, {}, true, 30, {}},
            {"eta negative", {"Nizami 12", "12345", "", "-5", ""}, Problem::none, {}, true, 30, {}},
            {"eta 600", {"Nizami 12", "12345", "", "600", ""}, Problem::none, {}, true, 600, {}},
            {"eta 601", {"Nizami 12", "12345", "", "601", ""}, Problem::none, {}, true, 30, {}},
            {"eta huge",
             {"Nizami 12", "12345", "", "99999999999", ""},
             Problem::none,
             {},
             true,
             30,
             {}},
            {"note",
             {"Nizami 12", "12345", "", "1", " Domofon 5 "},
             Problem::none,
             {},
             true,
             1,
             QStringLiteral("Domofon 5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DeliveryDetailsSave save = deliveryDetailsToSave(c.form, now);
        EXPECT_EQ(save.problem, c.problem);
        // The remaining checks hold for accepted saves alone, so a refused row stops here once its
        // details are seen to be empty.
        if (c.problem != Problem::none) {
            EXPECT_FALSE(save.details.address) << "a refused save writes nothing";
            EXPECT_FALSE(save.details.deliveryFee);
            EXPECT_FALSE(save.details.clearFee);
            continue;
        }
        EXPECT_EQ(save.details.address, c.form.address.trimmed());
        EXPECT_EQ(save.details.phone, c.form.phone.trimmed());
        EXPECT_EQ(save.details.deliveryFee, c.fee);
        EXPECT_EQ(save.details.clearFee, c.clearsFee);
        // With now at 14:00, the 45 minutes of the first case give 14:45.
        EXPECT_EQ(save.details.estimatedDeliveryAt, now.addSecs(c.etaMinutes * 60));
        EXPECT_FALSE(save.details.courierId) << "the courier is never part of a save";
        EXPECT_FALSE(save.details.courierName);
        // A blank note is expected as nullopt, not as an empty text; " Domofon 5 " loses its outer
        // spaces.
        EXPECT_EQ(save.orderNotes, c.notes);
    }
    // An address that is too long is shortened, not refused: 600 letters go in and 500 come out.
    const DeliveryDetailsSave cut = deliveryDetailsToSave({longAddress, "12345", "", "", ""}, now);
    EXPECT_EQ(cut.details.address->size(), 500);
}

TEST(DeliveryDetailsRules, AnEmptyFeeTakesTheCartsFeeAwayAndKeepsTheRest)
{
    // The cart starts with a courier and a fee of 3.0, both of which the save below leaves as
    // nullopt. The fee goes away because clearFee is set; the courier stays because an absent
    // value by itself changes nothing.
    CartNotifier cart;
    cart.setDeliveryDetails({.courierId = QStringLiteral("k1"),
                             .courierName = QStringLiteral("Rəşad"),
                             .deliveryFee = 3.0});
    const DeliveryDetailsSave save = deliveryDetailsToSave({"Nizami 12", "12345", "", "30", ""},
                                                           QDateTime::currentDateTime());
    cart.setDeliveryDetails(save.details);
    EXPECT_FALSE(cart.state().deliveryFee);
    EXPECT_EQ(cart.state().courierId, QStringLiteral("k1"));
    EXPECT_EQ(cart.state().deliveryAddress, QStringLiteral("Nizami 12"));
}

} // namespace
