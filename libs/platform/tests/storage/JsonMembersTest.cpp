/*
 * Checks that the top-level members of a JSON object come back in the order of the text, which a
 * QJsonObject does not keep because it sorts by key. Order, values and refusal of other texts are
 * tested apart, the order through a helper that keeps only the names.
 */
#include "platform/storage/JsonMembers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// A refused text and an empty object both give an empty list here, so refusal is checked on the
// optional itself.
QStringList namesOf(const QByteArray &json)
{
    QStringList names;
    if (const auto members = jsonObjectMembersInOrder(json))
        for (const auto &member : *members)
            names.append(member.first);
    return names;
}

TEST(JsonMembers, NamesComeInTheOrderOfTheText)
{
    // Names inside nested objects are left out, brackets and colons inside strings do not count as
    // structure, and escapes are decoded. A repeated name is listed once, at its first place.
    const struct
    {
        QByteArray json;
        QStringList names;
    } cases[] = {
            {R"({"z": 1, "a": 2, "m": 3})", {"z", "a", "m"}},
            {"  \n{ }\t", {}},
            {R"({"b": {"z": {"y": 1}, "x": [{"w": 2}]}, "a": [1, {"k": "}"}]})", {"b", "a"}},
            {R"({"q\"uote": "a,\"b\": c", "es\\": "\\", "d": "{[,"})", {"q\"uote", "es\\", "d"}},
            {R"({"\u0259ks": true, "plain": null})", {QStringLiteral("əks"), "plain"}},
            {R"({"twice": 1, "other": 2, "twice": 3})", {"twice", "other"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(c.json), c.names) << c.json.constData();
}

TEST(JsonMembers, ValuesAreThoseOfTheParsedObject)
{
    const auto members =
            jsonObjectMembersInOrder(R"({"s": "x", "n": 9100, "o": {"a": [1]}, "b": false})");
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 4);
    EXPECT_EQ(members->at(0).second, QJsonValue("x"));
    EXPECT_EQ(members->at(1).second, QJsonValue(9100));
    EXPECT_EQ(members->at(2).second, QJsonValue(QJsonObject{{"a", QJsonArray{1}}}));
    EXPECT_EQ(members->at(3).second, QJsonValue(false));
}

TEST(JsonMembers, AnythingButOneObjectIsNone)
{
    for (const QByteArray &json :
         {QByteArray(""), QByteArray("[1]"), QByteArray("\"text\""), QByteArray("{\"a\": "),
          QByteArray("{\"a\": 1} {\"b\": 2}"), QByteArray("nul")})
        EXPECT_FALSE(jsonObjectMembersInOrder(json).has_value()) << json.constData();
}

} // namespace
