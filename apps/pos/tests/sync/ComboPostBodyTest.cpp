/*
 * Checks the exact JSON bytes that buildComboPostBody makes of a stored combo, with neither
 * database nor network. combo() builds the entity from fixed values, so a test varies just the
 * items, the description and the image address. Bodies are compared as whole strings, so the order
 * of the keys and the form of the numbers count too.
 */
#include "core/sync/ComboPostBody.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

// The body that sends a combo made on this terminal to the server.
namespace {

ComboEntity combo(const QString &items, std::optional<QString> description = std::nullopt,
                  std::optional<QString> imageUrl = std::nullopt)
{
    ComboEntity::Data data;
    data.id = QStringLiteral("k1");
    data.tenantId = QStringLiteral("t1");
    data.name = QStringLiteral("Nahar \"böyük\"");
    data.description = std::move(description);
    data.imageUrl = std::move(imageUrl);
    data.price = 17;
    data.itemsJson = items;
    data.isActive = false;
    data.sortOrder = 2;
    return ComboEntity(std::move(data));
}

TEST(ComboPostBody, TheStoredComboBecomesTheServerBody)
{
    const char *head = R"({"id":"k1","name":"Nahar \"böyük\"",)";
    const char *tail = R"("price":17.0,"isActive":false,"sortOrder":2,"isCombo":true,)";
    // Quantities are cut, not rounded: 1.9 becomes 1. An absent or null quantity becomes 1, and a
    // key such as "extra" is dropped.
    const QList<std::tuple<const char *, ComboEntity, const char *>> cases{
            {"components with whole, cut and missing quantities",
             combo(R"([{"productId":"p1","quantity":2},{"productId":"p2","quantity":1.9},)"
                   R"({"productId":"p3"},{"productId":"p4","quantity":null,"extra":1}])"),
             R"("comboComponents":[{"productId":"p1","quantity":2},{"productId":"p2","quantity":1},)"
             R"({"productId":"p3","quantity":1},{"productId":"p4","quantity":1}]})"},
            {"no components", combo("[]"), R"("comboComponents":[]})"},
            {"empty description and address are left out", combo("[]", "", ""),
             R"("comboComponents":[]})"},
    };
    for (const auto &[name, stored, components] : cases) {
        SCOPED_TRACE(name);
        const std::optional<QByteArray> body = buildComboPostBody(stored);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->toStdString(), std::string(head) + tail + components);
    }
    const std::optional<QByteArray> described =
            buildComboPostBody(combo("[]", "Şorba və çay", "https://img.test/k1.png"));
    ASSERT_TRUE(described);
    // The two optional keys stand between head and tail, ahead of the price.
    EXPECT_EQ(described->toStdString(),
              std::string(head)
                      + R"("description":"Şorba və çay","imageUrl":"https://img.test/k1.png",)"
                      + tail + R"("comboComponents":[]})");
}

TEST(ComboPostBody, ItemsThatCannotBeReadGiveNoBody)
{
    // From no text at all, through a wrong outer type, to a component with a bad field. One bad
    // component costs the whole body: a null quantity would count as 1, but the text "2" is
    // refused.
    for (const char *items :
         {"", "{broken", R"({"productId":"p1"})", R"([1])", R"([{"productId":7}])",
          R"([{"quantity":1}])", R"([{"productId":"p1","quantity":"2"}])"}) {
        SCOPED_TRACE(items);
        EXPECT_FALSE(buildComboPostBody(combo(QString::fromUtf8(items))));
    }
}

} // namespace
