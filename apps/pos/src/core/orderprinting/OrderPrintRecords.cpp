#include "core/orderprinting/OrderPrintRecords.h"

#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "core/sync/OrderPayloads.h"

#include <QHash>
#include <QLoggingCategory>

using namespace velmora::printing;

namespace velmora::pos {

// What goes wrong in reading an order for its print-outs is the orders' warning.
Q_LOGGING_CATEGORY(lcPrintRecords, "velmora.orders")

PrintOrder printOrderOf(const OrderEntity &order)
{
    PrintOrder out;
    out.id = order.id();
    out.orderNumber = order.orderNumber();
    out.orderType = order.orderType();
    out.salesChannelName = order.salesChannelName();
    out.notes = order.notes();
    out.openedAt = order.openedAt();
    out.subtotal = order.subtotal();
    out.discountAmount = order.discountAmount();
    out.vatAmount = order.vatAmount();
    out.serviceCharge = order.serviceCharge();
    out.deliveryFee = order.deliveryFee();
    out.totalAmount = order.totalAmount();
    return out;
}

PrintOrderLine printLineOf(const OrderItemEntity &line)
{
    PrintOrderLine out;
    out.productName = line.productName();
    out.quantity = line.quantity();
    out.unitPrice = line.unitPrice();
    out.discountAmount = line.discountAmount();
    out.totalAmount = line.totalAmount();
    out.modifiersJson = line.modifiersJson();
    out.notes = line.notes();
    return out;
}

// A combo line tells the kitchen what is in it: each component's product and
// its quantity times the line's, as the combo and products are stored now. A
// product no longer stored is left out; a combo no longer stored prints its
// line alone. A failed read prints the lines as they are.
QCoro::Task<QList<QList<PrintComboPart>>> comboPartsOf(AppDatabase &db,
                                                       QList<OrderItemEntity> lines)
{
    QList<QList<PrintComboPart>> parts(lines.size());
    QVariantList comboIds;
    for (const OrderItemEntity &line : lines)
        if (OrderPayloads::isComboProductId(line.productId()))
            comboIds << OrderPayloads::comboIdOf(line.productId());
    if (comboIds.isEmpty())
        co_return parts;
    try {
        QHash<QString, QList<ComboItem>> itemsOf;
        QVariantList productIds;
        for (const ComboEntity &combo : co_await db.combos().select(
                     Query{db.combos().col(QStringLiteral("id")).isIn(comboIds)})) {
            const QList<ComboItem> items = parseComboItems(combo.itemsJson());
            itemsOf.insert(combo.id(), items);
            for (const ComboItem &item : items)
                productIds << item.productId;
        }
        QHash<QString, QString> names;
        for (const ProductEntity &product : co_await db.products().select(
                     Query{db.products().col(QStringLiteral("id")).isIn(productIds)}))
            names.insert(product.id(), product.name());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString productId = lines.at(i).productId();
            if (!OrderPayloads::isComboProductId(productId))
                continue;
            for (const ComboItem &item : itemsOf.value(OrderPayloads::comboIdOf(productId))) {
                const auto name = names.constFind(item.productId);
                if (name != names.cend())
                    parts[i] << PrintComboPart{*name, item.quantity * lines.at(i).quantity()};
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcPrintRecords) << "combo components not read for a ticket:" << error.what();
        parts = QList<QList<PrintComboPart>>(lines.size());
    }
    co_return parts;
}

} // namespace velmora::pos
