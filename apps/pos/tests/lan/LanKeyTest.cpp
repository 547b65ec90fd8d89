// The restaurant key and the signatures of local-network messages.
#include "core/lan/LanKey.h"
#include "platform/i18n/LanguageCase.h"
#include "core/lan/LanSignature.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Pins how terminals of one restaurant recognise each other's messages: a tenant id gives a key,
// the values become one canonical text, and the key signs that text. The tests cover a fixed
// signature, ids that give no key, the changes that make verification fail, and the canonical text
// itself. A change to the derivation or the text breaks the pinned signature, and terminals on
// either side of such a change would reject each other.
TEST(LanKeyTest, TheKeyIsTheTenantIdsHmacOfTheLabel)
{
    // Pinned so every terminal version derives the same key from one tenant
    // id: HMAC-SHA-256(key = HMAC-SHA-256(tenant id, label), canonical text).
    const auto key = LanKey::fromTenantId(QStringLiteral("tenant-7"));
    // An assertion, not an expectation: the next line dereferences the key.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(LanSignature::sign(*key, {QStringLiteral("a"), 1}),
              QStringLiteral("e3b232cab2d56c1a47a3782a75f4138802d354a3b756de70abe70fe4beb76dee"));
}

TEST(LanKeyTest, NoTenantIdGivesNoKey)
{
    EXPECT_FALSE(LanKey::fromTenantId(QString()).has_value());
    // Blanks alone count as no tenant id, just like a null string.
    EXPECT_FALSE(LanKey::fromTenantId(QStringLiteral("  ")).has_value());
    EXPECT_TRUE(LanKey::fromTenantId(QStringLiteral("t")).has_value());
    EXPECT_TRUE(*LanKey::fromTenantId(QStringLiteral("t"))
                == *LanKey::fromTenantId(QStringLiteral("t")));
    EXPECT_FALSE(*LanKey::fromTenantId(QStringLiteral("t"))
                 == *LanKey::fromTenantId(QStringLiteral("u")));
}

TEST(LanKeyTest, OnlyTheSameValuesUnderTheSameKeyVerify)
{
    const LanKey key = *LanKey::fromTenantId(QStringLiteral("tenant-a"));
    const LanKey otherTenant = *LanKey::fromTenantId(QStringLiteral("tenant-b"));
    const QVariantList values = {QStringLiteral("pos-1"), QStringLiteral("10.0.0.5"),
                                 qint64(1700000000123)};
    const QString signature = LanSignature::sign(key, values);

    struct Case
    {
        const char *name;
        // Borrowed from the two keys above, which outlive the table.
        const LanKey *key;
        QVariantList values;
        QString signature;
        bool verifies;
    };
    QString flipped = signature;
    // Swaps in a different digit that is still valid hex, so length and alphabet stay right and
    // only the comparison itself can fail.
    flipped[10] = flipped[10] == u'0' ? u'1' : u'0';
    // The run-together row keeps three values and the same characters in the same order, so only
    // the boundary between texts differs. The last rows break the form instead: 63 characters are
    // one short, and 64 times 'z' has the right length but no hex digit.
    const QList<Case> cases = {
            {"as signed", &key, values, signature, true},
            {"another tenant's key", &otherTenant, values, signature, false},
            {"one value changed",
             &key,
             {QStringLiteral("pos-1"), QStringLiteral("10.0.0.6"), qint64(1700000000123)},
             signature,
             false},
            {"values run together",
             &key,
             {QStringLiteral("pos-110.0.0.5"), QString(), qint64(1700000000123)},
             signature,
             false},
            {"a number as text",
             &key,
             {QStringLiteral("pos-1"), QStringLiteral("10.0.0.5"), QStringLiteral("1700000000123")},
             signature,
             false},
            {"one digit of the signature changed", &key, values, flipped, false},
            {"upper-case hex", &key, values, upperAscii(signature), false},
            {"cut short", &key, values, signature.left(63), false},
            {"empty", &key, values, QString(), false},
            {"not hex", &key, values, QString(64, u'z'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A malformed signature is answered with false, like a wrong one.
        EXPECT_EQ(LanSignature::verify(*c.key, c.values, c.signature), c.verifies);
    }
}

TEST(LanKeyTest, CanonicalTextKeepsTextsApart)
{
    // The quote inside the text is escaped and the number stands bare, which is why 1700000000123
    // and its text form sign differently.
    EXPECT_EQ(LanSignature::canonical({QStringLiteral("a\"b"), qint64(-3)}),
              QByteArray(R"(["a\"b",-3])"));
    // The quotes around each text keep ["a","b"] apart from ["a,b"].
    EXPECT_NE(LanSignature::canonical({QStringLiteral("a"), QStringLiteral("b")}),
              LanSignature::canonical({QStringLiteral("a,b")}));
    // A floating-point value is refused with an exception, not written in some rounded form.
    EXPECT_THROW(LanSignature::canonical({1.5}), std::invalid_argument);
}

} // namespace
