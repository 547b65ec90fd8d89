/*
 * Keeps the local customers table and the server in step, in both directions. A refresh fetches
 * records, turns each into a row and writes the readable ones together. A new customer is stored
 * locally first and put on the sync queue, so adding one needs no reply from the server. Both
 * catch std::exception and hand it back as a Failure.
 */
#include "core/customers/CustomerDirectory.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/customers/CustomerLimits.h"
#include "core/customers/CustomerRecords.h"
#include "core/customers/CustomerSearch.h"
#include "core/database/AppDatabase.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncService.h"

#include <QLoggingCategory>
#include <QUrlQuery>
#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCustomers, "velmora.customers")

namespace {

const QString kSkippedRecord = QStringLiteral("customer record skipped");

// Turns an empty text into nullopt, so the column holds NULL and not an empty string.
std::optional<QString> storedText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QCoro::Task<Result<int>> refreshCustomers(ApiClient &api, AppDatabase &db, DiagnosticsLog &log,
                                          QString tenantId, QString searchText)
{
    try {
        QUrlQuery query;
        // Cleaned by the same function as the local search, so the server and the local table are
        // asked for the same text.
        const QString search = customerSearchText(searchText);
        if (!search.isEmpty())
            query.addQueryItem(QStringLiteral("search"), literalQueryValue(search));
        query.addQueryItem(QStringLiteral("limit"), QString::number(kCustomerRefreshLimit));
        const QJsonValue reply = co_await api.get(QStringLiteral("/customers"), query);
        const std::optional<QJsonArray> records = customerRecordsOf(reply);
        // A reply without a list ends here, before the transaction, so the stored customers stay
        // as they were. An empty list is not a failure: it goes on and gives 0.
        if (!records)
            co_return Failure{
                    FailureKind::unexpected,
                    friendlyMessageOf(std::runtime_error("customer list of another shape"))};

        QList<CustomersCompanion> rows;
        for (const QJsonValue &record : *records) {
            // All records are read before the transaction opens, so one bad record costs only
            // itself. With 50 records of which 2 are unreadable, 48 rows are written and 48 is
            // returned.
            CustomerRecordRead read = customerRowOfRecord(record, tenantId);
            if (read.row) {
                rows << *read.row;
                continue;
            }
            // The log entry's message is the same for each skipped record; the id and the reason
            // go into the details.
            const QString details = QStringLiteral("%1: %2").arg(
                    read.id.isEmpty() ? QStringLiteral("(no id)") : read.id, read.problem);
            qCWarning(lcCustomers) << "customer record skipped:" << details;
            log.add(QStringLiteral("sync"), QStringLiteral("warn"), kSkippedRecord, details);
        }
        const CustomersTable customers = db.customers();
        // The table and the rows are captured by value, so the work handed to the transaction owns
        // what it uses.
        co_await db.transaction([customers, rows](Session &s) {
            for (const CustomersCompanion &row : rows)
                customers.insertOnConflictUpdate(s, row);
        });
        co_return int(rows.size());
    } catch (const std::exception &error) {
        qCWarning(lcCustomers) << "customer refresh failed:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

QCoro::Task<Result<CustomerEntity>> createLocalCustomer(AppDatabase &db, SyncService &sync,
                                                        QString tenantId, NewCustomer fields)
{
    // Trimmed before the cut, so leading blanks don't use up the limit: 3 blanks and 120 letters
    // keep all 120 letters. The row and the queue entry both use these cut texts and so agree.
    const QString name = fields.fullName.trimmed().left(CustomerLimits::kName);
    const QString phone = fields.phone.trimmed().left(CustomerLimits::kPhone);
    const QString email = fields.email.trimmed().left(CustomerLimits::kEmail);
    const QString notes = fields.notes.trimmed().left(CustomerLimits::kNote);
    // Checked after trimming, so a name of blanks alone is refused too, before an id is made or
    // anything is stored.
    if (name.isEmpty())
        co_return Failure{FailureKind::refused, QString()};
    try {
        // The id is made here on the terminal, so the row and its queue entry can share it without
        // asking the server.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        CustomersCompanion row = CustomersCompanion::insert(id, tenantId, name);
        row.phone = storedText(phone);
        row.email = storedText(email);
        row.notes = storedText(notes);
        // Rows that come from a refresh are marked true instead.
        row.isSynced = false;
        const SyncJson payload = SyncJson()
                                         .text(QStringLiteral("fullName"), name)
                                         .text(QStringLiteral("phone"), phone)
                                         .text(QStringLiteral("email"), email)
                                         .text(QStringLiteral("notes"), notes);
        const CustomersTable customers = db.customers();
        // The lambda copies its captures, so the service goes in as a pointer; it must live until
        // the transaction has run.
        const SyncService *queue = &sync;
        const std::optional<CustomerEntity> stored =
                co_await db.transaction([customers, queue, row, payload, id](Session &s) {
                    customers.insert(s, row);
                    queue->enqueueIn(s, id, SyncEntity::customer, SyncOperation::create, payload);
                    // Read back inside the same transaction, so the caller gets the row as the
                    // table holds it, not as it was put together here.
                    return customers.getSingleOrNull(s, customers.col(QStringLiteral("id")).eq(id));
                });
        // Called after the transaction has finished, when the new entry is in the store.
        co_await sync.entriesQueued();
        if (!stored)
            throw std::runtime_error("new customer not read back");
        co_return *stored;
    } catch (const std::exception &error) {
        qCWarning(lcCustomers) << "customer not stored:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

} // namespace velmora::pos
