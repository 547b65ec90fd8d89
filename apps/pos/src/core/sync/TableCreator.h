#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class PendingServerWrites;

// A dining table a catalog editor adds from the table picker (a new floor is
// a new table on a floor nobody has used yet).
struct NewTable
{
    QString number;
    QString floor;
    qint64 seats = 4;
};

// How a creation ended.
struct TableCreation
{
    enum class Outcome {
        sent,        // stored here and taken by the server
        keptLocally, // stored here; the server gets it with the next sync
        // The server said no, or could not be reached while the request could
        // not be kept for the next sync: the local row is gone again.
        refused,
        notSignedIn, // no tenant: nothing stored, nothing sent
    };
    Outcome outcome = Outcome::notSignedIn;
    // The server's reason in words (or why it was not reached), for a refusal.
    QString refusal;
};

// Writes the table here first, as a free table, then tells the server
// (POST "/tables"). A refusal (an answer 400-499) takes the row out again; any
// other failure keeps it and leaves the request among the pending server
// writes, so the master-data pull spares the table until the server has it,
// and a refusal on a later replay takes the row out then. A request that
// cannot be kept there is a refusal too: the table would never reach the server.
class TableCreator
{
public:
    static const QString kPath; // "/tables"

    TableCreator(AppDatabase &db, velmora::platform::ApiClient &api, PendingServerWrites &pending);
    TableCreator(const TableCreator &) = delete;
    TableCreator &operator=(const TableCreator &) = delete;

    // Never fails.
    QCoro::Task<TableCreation> create(NewTable table, std::optional<QString> tenantId);

    // {"id","number","floor","seats"}.
    static QByteArray requestBody(const QString &id, const NewTable &table);

private:
    QCoro::Task<> removeRow(QString id);

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    PendingServerWrites &m_pending;
};

} // namespace velmora::pos
