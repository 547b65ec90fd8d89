/*
 * Checks how PINs are stored and compared for offline use, from the bare key derivation up to the
 * staff record that carries salt and hash. Credentials are created and matched, damaged on
 * purpose, passed through their one-string form and compared with fixed stored hashes. The staff
 * tests then take a record to JSON text and back and feed the reader bad fields. Several checks
 * fix a stored format, so a failure there can mean that data already on a device no longer reads.
 */
#include "core/auth/CachedStaff.h"
#include "core/auth/Pbkdf2Sha256.h"
#include "core/auth/PinCredential.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::pos;

TEST(PinCredential, IsASaltedPbkdf2HashNeverThePin)
{
    const PinCredential a = PinCredential::create(QStringLiteral("1234"));
    const PinCredential b = PinCredential::create(QStringLiteral("1234"));

    // Base64 writes each started group of 3 bytes as 4 characters: 16 salt bytes make 6 groups and
    // 24 characters, 32 hash bytes make 11 groups and 44 characters.
    EXPECT_EQ(a.salt.size(), 24);
    EXPECT_EQ(a.hash.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(a.salt.toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(a.hash.toLatin1()).size(), 32);
    EXPECT_FALSE(a.hash.contains(QStringLiteral("1234")));
    EXPECT_FALSE(a.salt.contains(QStringLiteral("1234")));
    // Every credential draws its own salt, so equal PINs do not give equal hashes.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);

    EXPECT_TRUE(a.matches(QStringLiteral("1234")));
    EXPECT_TRUE(b.matches(QStringLiteral("1234")));
    EXPECT_FALSE(a.matches(QStringLiteral("1235")));
    EXPECT_FALSE(a.matches(QString()));
}

TEST(PinCredential, TheDerivationIsStandardPbkdf2Sha256)
{
    // RFC 7914 section 11: the primitive itself, one block and two, one round
    // and many.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // SHA-256 gives 32 bytes per block, so 64 bytes take two blocks. This catches a wrong block
    // counter, and the high round count catches a wrong chaining of rounds.
    EXPECT_EQ(pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
              QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
    // 20 bytes is less than one block, so the output is cut; it equals the first 40 hex digits of
    // the 64-byte result for the same input.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 20).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f9418521"));
}

TEST(PinCredential, DamagedCredentialsNeverMatch)
{
    const PinCredential good = PinCredential::create(QStringLiteral("1234"));
    // The rows are a missing salt, a missing hash, text that is not Base64 in either place, and a
    // shortened hash. Its 40 characters decode to 30 bytes that agree with the real hash as far as
    // they go, so a comparison over the shorter length would accept it. Each must give a plain
    // false.
    const PinCredential cases[] = {
            {QString(), good.hash},
            {good.salt, QString()},
            {QStringLiteral("not base64!"), good.hash},
            {good.salt, QStringLiteral("@@@@")},
            {good.salt, good.hash.left(40)},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(c.matches(QStringLiteral("1234")))
                << c.salt.toStdString() << " " << c.hash.toStdString();
}

TEST(PinCredential, CombinedFormRoundTripsAndRejectsMalformedText)
{
    const PinCredential c = PinCredential::create(QStringLiteral("0000"));
    const auto back = PinCredential::fromCombined(c.toCombined());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c);
    EXPECT_TRUE(back->matches(QStringLiteral("0000")));
    // Besides the text with no colon, the reader refuses an empty part on either side and a second
    // colon. Standard Base64 contains no colon, so a well-formed pair splits in one way.
    for (const char *bad : {"", "abc", ":abc", "abc:", "a:b:c"})
        EXPECT_FALSE(PinCredential::fromCombined(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(PinCredential, AsyncFormsRunOffTheCallerAndAgree)
{
    // QCoro::waitFor runs an event loop until the coroutine finishes, which lets a plain test
    // function use its result.
    const PinCredential c = QCoro::waitFor(PinCredential::createAsync(QStringLiteral("4321")));
    EXPECT_TRUE(QCoro::waitFor(c.matchesAsync(QStringLiteral("4321"))));
    EXPECT_FALSE(QCoro::waitFor(c.matchesAsync(QStringLiteral("1234"))));
}

TEST(PinCredential, CredentialsStoredByEarlierVersionsStillMatch)
{
    // PINs under a fixed salt as this terminal has always stored them (hashes
    // from an independent PBKDF2 implementation): the round count is part of
    // the stored format, and a changed one would lock every member out of the
    // offline sign-in. Any length or characters; a PIN longer than SHA-256's
    // block is hashed into the key first.
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    // The row with non-Latin letters also fixes how characters become bytes, since another
    // encoding would give another hash. The row of 70 digits exceeds the 64-byte block.
    const struct
    {
        QString pin;
        QString hash;
    } stored[] = {
            {QStringLiteral("1234"),
             QStringLiteral("O/U2ueMHtmYZXlQaV5fQy22V4Uc11uMSVosxeaP4ui0=")},
            {QString(), QStringLiteral("W+V1Xlc23IFr4Afa57wKRhy5x1zhgxSU1R5AsV5+xUI=")},
            {QStringLiteral("şəğüöçı ŞƏĞ"),
             QStringLiteral("KhDagVJdk0hwpaxXtd769JWMSK/MSU4U1fN94HkttWU=")},
            {QString(70, QLatin1Char('7')),
             QStringLiteral("5V1D27cchp/itzCcDJO51zn2VHEw7ohiVCDpeJmiMo0=")},
    };
    for (const auto &c : stored) {
        const PinCredential credential{salt, c.hash};
        EXPECT_TRUE(credential.matches(c.pin)) << c.pin.toStdString();
        // One added character must break the match at each length, including the empty PIN and the
        // one longer than a block.
        EXPECT_FALSE(credential.matches(c.pin + QLatin1Char('1'))) << c.pin.toStdString();
    }
}

TEST(CachedStaff, JsonRoundTripKeepsFieldsAndKeyOrder)
{
    CachedStaff staff;
    staff.id = QStringLiteral("u1");
    staff.email = QStringLiteral("a@b.az");
    staff.fullName = QStringLiteral("Aysel \"Ə\" Quliyeva");
    staff.role = QStringLiteral("WAITER");
    staff.pinSalt = QStringLiteral("c2FsdA==");
    staff.pinHash = QStringLiteral("aGFzaA==");
    // Both grants are the opposite of what fromJson assumes when they are absent, so a grant lost
    // on the way shows up as a difference.
    staff.canAcceptPayment = false;
    staff.canFreeTable = true;
    staff.cachedAt = QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9, 123));

    const QByteArray text = CachedStaff::listToJsonText({staff, staff});
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(CachedStaff::fromJson(array.at(0).toObject()), staff);
    // Milliseconds are written as six fraction digits, so 123 ms becomes 123000.
    EXPECT_EQ(array.at(0).toObject().value("cachedAt").toString(),
              QStringLiteral("2026-01-31T14:05:09.123000"));
    // Key order is checked on the raw text because QJsonObject sorts its keys, so the parsed form
    // no longer shows the order written.
    EXPECT_TRUE(text.startsWith("[{\"id\":\"u1\",\"email\":\"a@b.az\",\"fullName\":"));
    EXPECT_LT(text.indexOf("\"pinHash\""), text.indexOf("\"canAcceptPayment\""));
    EXPECT_LT(text.indexOf("\"canFreeTable\""), text.indexOf("\"cachedAt\""));
    EXPECT_EQ(CachedStaff::listToJsonText({}), QByteArray("[]"));
}

TEST(CachedStaff, FromJsonDefaultsGrantsAndRejectsBadFields)
{
    const QJsonObject base{{"id", "u1"},
                           {"email", ""},
                           {"fullName", "A"},
                           {"role", "CASHIER"},
                           {"pinSalt", "s"},
                           {"pinHash", "h"},
                           {"cachedAt", "2026-01-31T14:05:09.123456"}};
    // The base record names neither grant: accepting payment then defaults to true and freeing a
    // table to false.
    const CachedStaff staff = CachedStaff::fromJson(base);
    EXPECT_TRUE(staff.canAcceptPayment);
    EXPECT_FALSE(staff.canFreeTable);
    // The six fraction digits 123456 are cut to whole milliseconds, giving 123.
    EXPECT_EQ(staff.cachedAt.time(), QTime(14, 5, 9, 123));
    QJsonObject noFraction = base;
    noFraction.insert("cachedAt", "2026-01-31T14:05:09");
    EXPECT_NO_THROW(CachedStaff::fromJson(noFraction));

    // Builds a variant of the base record with one field changed; an undefined value removes the
    // key. It works on a copy, so the variants do not add up.
    auto with = [&](const char *key, QJsonValue value) {
        QJsonObject o = base;
        if (value.isUndefined())
            o.remove(QLatin1String(key));
        else
            o.insert(QLatin1String(key), value);
        return o;
    };
    // An absent grant takes its default, but one that is present must be a real bool: the text
    // "true" and the number 1 are both refused. Required fields are refused when missing, null or
    // of the wrong type, and the date must parse.
    const QJsonObject bad[] = {with("id", QJsonValue::Undefined),
                               with("email", QJsonValue::Null),
                               with("role", 3),
                               with("pinHash", QJsonValue::Undefined),
                               with("canFreeTable", "true"),
                               with("canAcceptPayment", 1),
                               with("cachedAt", "yesterday")};
    for (const auto &o : bad)
        EXPECT_THROW(CachedStaff::fromJson(o), std::runtime_error)
                << QJsonDocument(o).toJson().toStdString();
}
