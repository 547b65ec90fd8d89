#include "fixtures/SyncFixture.h"

#include "core/orderprinting/OrderPrintRecords.h"

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::printing;

// What a kitchen ticket lists under a combo line: each component's product
// and its quantity times the line's, as the combo is stored when the ticket is
// laid out.
namespace {

class ComboTicketPartsTest : public SyncFixture
{
protected:
    static OrderItemEntity orderLine(const QString &productId, double quantity)
    {
        return OrderItemEntity(OrderItemEntity::Data{.productId = productId, .quantity = quantity});
    }
};

TEST_F(ComboTicketPartsTest, ComponentsFollowTheStoredComboAndTheLinesQuantity)
{
    waitOrThrow(db->transaction([this](Session &s) {
        db->products().insert(s, ProductsCompanion::insert("p-kebab", "t1", "Toyuq kababı", 9.5));
        db->products().insert(s, ProductsCompanion::insert("p-tea", "t1", "Çay", 1.0));
        db->combos().insert(
                s,
                CombosCompanion::insert(
                        "k1", "t1", "Gündüz seti", 10.0,
                        R"([{"productId":"p-kebab","quantity":1},{"productId":"p-gone","quantity":5},{"productId":"p-tea","quantity":3}])"));
    }));
    const QList<OrderItemEntity> lines{orderLine("combo:k1", 2), orderLine("p-tea", 1),
                                       orderLine("combo:k-gone", 1), orderLine("combo:k1", 1)};
    const QList<QList<PrintComboPart>> parts = waitOrThrow(comboPartsOf(*db, lines));
    ASSERT_EQ(parts.size(), 4);
    // A product no longer stored is left out.
    EXPECT_EQ(parts[0], QList<PrintComboPart>({{"Toyuq kababı", 2}, {"Çay", 6}}));
    EXPECT_TRUE(parts[1].isEmpty());
    EXPECT_TRUE(parts[2].isEmpty()); // a combo no longer stored: the line alone
    EXPECT_EQ(parts[3], QList<PrintComboPart>({{"Toyuq kababı", 1}, {"Çay", 3}}));
}

} // namespace
