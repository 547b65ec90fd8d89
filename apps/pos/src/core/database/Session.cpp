/*
 * Runs SQL on one SQLite connection, giving results as rows and failures as DatabaseException.
 * select() and write() share one path: prepare() finds or compiles the statement, a StatementUse
 * guards it, bindAll() fills its parameters and a step loop runs it to the end. Compiled
 * statements and insert texts stay cached for the life of the session. begin(), commit() and
 * rollback() belong together and also put the set of marked tables back when work is undone.
 */
#include "core/database/Session.h"

#include "core/database/DatabaseErrors.h"
#include "orders/SqlValue.h"
#include "core/database/StatementSql.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

// The store holds customers' names, phones and addresses, so it is readable by
// its user alone whatever the umask: the file is made 0600 before SQLite opens
// it (SQLite gives its -wal and -shm files the mode of the store), and a store
// made by an earlier version loses the group and other bits, its journal files
// with it.
void keepPrivate(const QString &path)
{
    // These paths name no plain file: open() on ":memory:" would leave a stray file of that name
    // in the working directory.
    if (path.isEmpty() || path == QLatin1String(":memory:")
        || path.startsWith(QLatin1String("file:")))
        return;
    const QByteArray file = path.toLocal8Bit();
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = file + suffix;
        struct stat info
        {
        };
        // Only the group and other bits go: 0644 becomes 0600. The 07777 mask drops the file type
        // bits that st_mode also carries.
        if (::stat(name.constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(name.constData(), info.st_mode & ~(S_IRWXG | S_IRWXO) & 07777);
    }
}

// Resets a cached statement when its use ends, whatever happened.
struct StatementUse
{
    sqlite3_stmt *stmt;
    // A reset keeps the bindings, so they are cleared too; otherwise the cached statement would
    // hold the last call's values until its next use.
    ~StatementUse()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Goes by the type of the value in this row, not the declared type of the column, so one column
// can give a qint64 in one row and a null QVariant in the next. Lengths come from SQLite, so zero
// bytes inside a text or blob are kept.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                  sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default: return QVariant();
    }
}

} // namespace

Session::Session(const QString &path)
{
    keepPrivate(path);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message, so the text is
        // copied before the handle is closed. It must be closed here because a constructor that
        // throws gets no destructor call.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseException(rc, message + QStringLiteral(": ") + path);
    }
    // Errors then carry the precise code, such as 2067 (SQLITE_CONSTRAINT_UNIQUE) instead of the
    // plain 19 (SQLITE_CONSTRAINT).
    sqlite3_extended_result_codes(m_db, 1);
}

Session::~Session()
{
    // Statements go first: with one left over, sqlite3_close_v2() would keep the connection alive
    // until it was finalized.
    for (const Prepared &prepared : std::as_const(m_statements))
        sqlite3_finalize(prepared.stmt);
    sqlite3_close_v2(m_db);
}

// Call this straight after the failing SQLite call, since the message belongs to the latest one on
// the connection. The text is copied before unwinding resets the statement.
void Session::fail(int code, const QString &sql) const
{
    throw DatabaseException(code, QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
}

// The exact SQL text is the key, so values belong in parameters: each different text adds a
// statement that stays until the session ends. The reference points into the hash and holds only
// until the next new text is prepared.
Session::Prepared &Session::prepare(const QString &sql)
{
    if (const auto cached = m_statements.find(sql); cached != m_statements.end())
        return *cached;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, sql);
    }
    return *m_statements.insert(sql, Prepared{stmt, {}, {}});
}

std::shared_ptr<const SqlRow::Columns> Session::columnsOf(Prepared &prepared)
{
    sqlite3_stmt *stmt = prepared.stmt;
    const int count = sqlite3_column_count(stmt);
    bool same = prepared.columns && prepared.utf8Names.size() == count;
    // Comparing the raw UTF-8 names avoids building a QString for each column when nothing has
    // changed.
    for (int i = 0; same && i < count; ++i)
        same = prepared.utf8Names.at(i) == sqlite3_column_name(stmt, i);
    if (same)
        return prepared.columns;
    auto columns = std::make_shared<SqlRow::Columns>();
    QByteArrayList utf8Names;
    for (int i = 0; i < count; ++i) {
        const QByteArray utf8(sqlite3_column_name(stmt, i));
        const QString name = QString::fromUtf8(utf8);
        utf8Names << utf8;
        columns->names << name;
        // With duplicate names the first column wins: for id, name, id a lookup of "id" gives
        // column 0, and the third is reachable only by position.
        if (!columns->index.contains(name))
            columns->index.insert(name, i);
    }
    prepared.columns = columns;
    prepared.utf8Names = std::move(utf8Names);
    return columns;
}

const QString &Session::insertSql(const TableInfo &table, const QList<int> &columns,
                                  bool updateOnConflict)
{
    // The table counts by address, and the order of the columns matters: {0, 2} and {2, 0} are two
    // shapes, each with its own text.
    const InsertShape shape{&table, columns, updateOnConflict};
    if (const auto cached = m_insertSql.constFind(shape); cached != m_insertSql.cend())
        return *cached;
    return *m_insertSql.insert(shape, StatementSql::insert(table, columns, updateOnConflict));
}

void Session::bindAll(sqlite3_stmt *stmt, const QVariantList &args, const QString &sql)
{
    // SQLite would run a parameter left unbound as NULL, so a short list has to be refused here.
    if (args.size() != sqlite3_bind_parameter_count(stmt))
        throw DatabaseException(SQLITE_RANGE,
                                QStringLiteral("%1 values given for %2 parameters")
                                        .arg(args.size())
                                        .arg(sqlite3_bind_parameter_count(stmt)),
                                sql);
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool: rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0); break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Short:
            case QMetaType::UShort: rc = sqlite3_bind_int64(stmt, index, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(stmt, index, v.toDouble()); break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_int64(stmt, index, SqlValue::secondsOf(v.toDateTime()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
                // gone before the statement is stepped.
                rc = sqlite3_bind_blob64(stmt, index, bytes.constData(),
                                         sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString:
            case QMetaType::QChar: {
                const QByteArray utf8 = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            default:
                throw DatabaseException(SQLITE_MISMATCH,
                                        QStringLiteral("unsupported parameter type %1")
                                                .arg(QString::fromLatin1(v.typeName())),
                                        sql);
            }
        }
        if (rc != SQLITE_OK)
            fail(rc, sql);
    }
}

QList<SqlRow> Session::select(const QString &sql, const QVariantList &args)
{
    Prepared &prepared = prepare(sql);
    sqlite3_stmt *stmt = prepared.stmt;
    // Set up before binding, so that a value refused halfway still leaves the cached statement
    // cleared.
    StatementUse use{stmt};
    bindAll(stmt, args, sql);
    std::shared_ptr<const SqlRow::Columns> columns;
    int count = 0;
    QList<SqlRow> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc, sql);
        // Read after the first step: a statement prepared anew for a changed
        // schema has its new columns only from then on.
        if (!columns) {
            columns = columnsOf(prepared);
            count = int(columns->names.size());
        }
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << columnValue(stmt, i);
        rows << SqlRow(columns, std::move(values));
    }
    return rows;
}

// The count is that of the latest INSERT, UPDATE or DELETE on the connection; a statement such as
// BEGIN leaves the earlier count standing, so the result means something only for those three.
int Session::write(const QString &sql, const QVariantList &args)
{
    sqlite3_stmt *stmt = prepare(sql).stmt;
    StatementUse use{stmt};
    bindAll(stmt, args, sql);
    int rc;
    // Rows, as from a RETURNING clause, are stepped over and dropped, since the statement is
    // finished only at SQLITE_DONE.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE)
        fail(rc, sql);
    return sqlite3_changes(m_db);
}

void Session::execute(const QString &sql, const QVariantList &args)
{
    write(sql, args);
}

qint64 Session::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Session::userVersion()
{
    const QList<SqlRow> rows = select(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().values().value(0).toInt();
}

// The version lies in the database file itself, so setting it inside a transaction is undone by a
// rollback along with the other changes.
void Session::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the version is our own whole number.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// write() does not do this itself: the caller names the table it changed. Marking a table twice
// counts once.
void Session::markUpdated(const QString &table)
{
    m_updated.insert(table);
}

QSet<QString> Session::takeUpdated()
{
    return std::exchange(m_updated, {});
}

// A nested transaction() throws here, before its own try block, so only the outer one rolls back.
// The flag and the snapshot are set once BEGIN has succeeded. With A marked before and B during
// the transaction, a rollback leaves A, a commit both.
void Session::begin()
{
    if (m_inTransaction)
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("a transaction is already running"));
    execute(QStringLiteral("BEGIN"));
    m_inTransaction = true;
    m_updatedBeforeTransaction = m_updated;
}

// If COMMIT fails, the flag stays set and the exception takes transaction() into rollback().
void Session::commit()
{
    execute(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Session::rollback()
{
    m_inTransaction = false;
    m_updated = std::exchange(m_updatedBeforeTransaction, {});
    // Some errors, such as a full disk, can make SQLite roll back by itself, and autocommit is
    // then on again with nothing left to undo. sqlite3_exec() does not throw, so the exception
    // that led here is the one passed on.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace velmora::pos
