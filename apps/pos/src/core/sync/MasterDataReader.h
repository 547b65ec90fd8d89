#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/Combos.h"
#include "core/database/tables/Products.h"
#include "core/database/tables/RestaurantTables.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmora::pos {

// One list element the pull could not read: skipped, its local row left alone.
struct MasterDataRejection
{
    QString kind;   // "category", "product", "combo", "table"
    QString id;     // empty when the element had no readable id
    QString reason; // what was wrong, naming the field
};

// One kind of the answer as the pull writes it: the rows to write, and the ids
// the server listed (those it skipped as unreadable included, so their local
// rows survive the stale pass).
template<class Companion>
struct MasterDataList
{
    QList<Companion> rows;
    QSet<QString> listedIds;
    // Elements left after those marked deleted (readable or not).
    int listedCount = 0;
    // An unreadable element without a readable id: no local row can be known
    // to be stale, so nothing of this kind is deleted.
    bool hasUnidentified = false;
    // Ids the server listed with "deletedAt" (and not also without it): their
    // local rows go, even when nothing else of the kind is listed.
    QSet<QString> deletedIds;
};

// The server's master data ("/sync/pull"), read field by field with the kinds
// the server must send: text must be a JSON string, a true/false a boolean, a
// whole number an integral JSON number; a number field takes a JSON number or
// a text holding a decimal number ("12.50", never "12,50"). Elements whose
// "deletedAt" is set are left out but their ids kept (a deleted product's for
// plain products and combos alike). Absent and null values take their defaults
// (a category's colour "#3C6EF5", a table's floor "Salon", capacity "seats"
// or 4, status "FREE"); an element missing a required value or holding a value
// of the wrong kind is rejected on its own.
struct MasterData
{
    MasterDataList<CategoriesCompanion> categories;
    MasterDataList<ProductsCompanion> products; // plain products
    MasterDataList<CombosCompanion> combos;     // no categoryId: the pull chooses it
    MasterDataList<RestaurantTablesCompanion> tables;
    // The tenant of the first plain product and of the first combo, for the
    // default combo category.
    std::optional<QString> firstProductTenant;
    std::optional<QString> firstComboTenant;
    QList<MasterDataRejection> rejected;

    // Throws DataFormatError when the answer lacks one of the three lists.
    static MasterData read(const QJsonValue &answer);
};

} // namespace velmora::pos
