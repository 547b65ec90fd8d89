#pragma once

#include "core/database/ColumnDef.h"

#include <QList>

namespace velmora::pos {

class Session;

// The three steps of opening the store: creation of a new store, the upgrade
// steps of an older one, and the statement run before every open.
class DatabaseMigration
{
public:
    static constexpr int schemaVersion = 17;

    // The fourteen tables in the order of creation.
    static const QList<const TableInfo *> &schema();

    // Runs on the worker right after the file is opened.
    static void run(Session &session);

    static void onCreate(Session &session);
    static void onUpgrade(Session &session, int from);
    static void beforeOpen(Session &session);
    // The indexes beside the tables' keys (IF NOT EXISTS: safe to run again).
    static void createIndexes(Session &session);
    // The partial index of the sync queue's entries still to send.
    static void createSendableIndex(Session &session);

    // Tolerant schema operations: an object that already exists is not an error.
    static void safeCreateTable(Session &session, const TableInfo &table);
    static void safeAddColumn(Session &session, const TableInfo &table, const QString &column);
};

} // namespace velmora::pos
