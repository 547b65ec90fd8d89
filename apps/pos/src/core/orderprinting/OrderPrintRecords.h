#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "printing/PrintDocuments.h"

#include <QList>

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;

// The fields of a stored order and of a stored line that the printed
// documents read.
velmora::printing::PrintOrder printOrderOf(const OrderEntity &order);
velmora::printing::PrintOrderLine printLineOf(const OrderItemEntity &line);
// Each line's combo components for its ticket, as the combos and products are
// stored now (empty for a plain line, a combo no longer stored, or a failed
// read); a product no longer stored is left out.
QCoro::Task<QList<QList<velmora::printing::PrintComboPart>>>
comboPartsOf(AppDatabase &db, QList<OrderItemEntity> lines);

} // namespace velmora::pos
