/*
 * Checks what a Session keeps between calls and how it treats the files it opens. The first three
 * tests share a fixture with one session on a fresh file. They repeat the same insert shape or
 * query text, so a later call meets whatever an earlier one left behind: insert texts are compared
 * with freshly built ones, and selects are run again after schema changes or with other bindings.
 * The last two tests open sessions on their own files under a umask of 022 and read the permission
 * bits while the session is still open.
 */
#include "core/database/DatabaseErrors.h"
#include "core/database/Session.h"
#include "core/database/StatementSql.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora::pos;

namespace {

// Names a statement must quote: quotes, spaces, key words, letters beyond ASCII.
const TableInfo &awkwardTable()
{
    static const TableInfo table{
            .name = QStringLiteral("sifariş \"köhnə\" order"),
            .recordName = QStringLiteral("Awkward"),
            .companionName = QStringLiteral("AwkwardCompanion"),
            .columns = {{"key", "key \"id\"", SqlKind::Text, false, ColumnRole::Required, {}},
                        {"select", "select", SqlKind::Integer, true, ColumnRole::Optional, {}},
                        {"price", "qiymət, ₼", SqlKind::Real, true, ColumnRole::Optional, {}},
                        {"note", "\"", SqlKind::Text, true, ColumnRole::Optional, {}}},
    };
    return table;
}

class SessionTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // Declared after m_dir because members are built in order: the directory exists before the
    // session opens its file, and the session closes before the directory is deleted.
    Session m_session{m_dir.filePath(QStringLiteral("session.sqlite"))};

    QStringList namesOf(const QList<SqlRow> &rows)
    {
        // first() needs a row, so a select that found none gives an empty list, which the
        // comparisons report as a mismatch.
        return rows.isEmpty() ? QStringList() : rows.first().columnNames();
    }
};

} // namespace

TEST_F(SessionTest, AnInsertKeptForItsShapeIsTheOneBuiltAfreshAndWritesTheRow)
{
    const TableInfo &table = awkwardTable();
    m_session.execute(StatementSql::createTable(table));
    struct Shape
    {
        // Indexes into the table's columns, in the order the insert names them and its values are
        // bound: {3, 0} is note, then key.
        QList<int> columns;
        bool updateOnConflict;
    };
    // Same columns in another order, the same set with and without the
    // conflict clause, and no column at all are each a shape of their own.
    const QList<Shape> shapes{
            {{0, 1, 2, 3}, false}, {{0, 1, 2, 3}, true}, {{0, 3}, false}, {{3, 0}, false},
            {{0, 2}, true},        {{}, false},          {{0}, true}};
    // Twice over, so the second round reads what the first one kept.
    for (int round = 0; round < 2; ++round)
        for (const Shape &shape : shapes)
            EXPECT_EQ(m_session.insertSql(table, shape.columns, shape.updateOnConflict),
                      StatementSql::insert(table, shape.columns, shape.updateOnConflict))
                    << round << " " << shape.columns.size() << " " << shape.updateOnConflict;
    // Equal text is not enough here: the same address shows that the second call returns the kept
    // string and not another copy.
    EXPECT_EQ(&m_session.insertSql(table, {0, 3}, false),
              &m_session.insertSql(table, {0, 3}, false));

    m_session.write(m_session.insertSql(table, {0, 1, 2, 3}, false),
                    {QStringLiteral("a"), 1, 2.5, QStringLiteral("çay")});
    // The columns are named backwards, so "ikinci" goes to note and "b" to key; a text kept for
    // {0, 3} would swap them.
    m_session.write(m_session.insertSql(table, {3, 0}, false),
                    {QStringLiteral("ikinci"), QStringLiteral("b")});
    // The upsert changes only the columns it names.
    m_session.write(m_session.insertSql(table, {0, 2}, true), {QStringLiteral("a"), 4.0});
    // Key "a" is taken and this shape has no conflict clause, so the insert must fail. The row
    // check below also shows that "twice" did not replace the note.
    EXPECT_THROW(m_session.write(m_session.insertSql(table, {0, 3}, false),
                                 {QStringLiteral("a"), QStringLiteral("twice")}),
                 DatabaseException);
    const QList<SqlRow> rows =
            m_session.select(QStringLiteral("SELECT * FROM ") + StatementSql::quoted(table.name)
                             + QStringLiteral(" ORDER BY 1"));
    ASSERT_EQ(rows.size(), 2);
    // The upsert took the price from 2.5 to 4.0, while select and note still hold what the first
    // insert wrote.
    EXPECT_EQ(rows[0].values(),
              (QVariantList{QStringLiteral("a"), qint64(1), 4.0, QStringLiteral("çay")}));
    // Columns the insert did not name are NULL, which reads back as an empty QVariant.
    EXPECT_EQ(
            rows[1].values(),
            (QVariantList{QStringLiteral("b"), QVariant(), QVariant(), QStringLiteral("ikinci")}));
    EXPECT_EQ(rows[1].value(QStringLiteral("qiymət, ₼")), QVariant());
    EXPECT_EQ(rows[1].value(QStringLiteral("\"")), QStringLiteral("ikinci"));
}

TEST_F(SessionTest, ASelectUsedAgainAfterItsTableChangedNamesTheColumnsItNowHas)
{
    m_session.execute(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)"));
    m_session.execute(QStringLiteral("INSERT INTO t VALUES (1, 'x')"));
    // One text for each select of this test, so a run after a change can meet what was kept under
    // the older schema.
    const QString sql = QStringLiteral("SELECT * FROM t");
    const QList<SqlRow> first = m_session.select(sql);
    EXPECT_EQ(namesOf(first), (QStringList{"a", "b"}));
    EXPECT_EQ(namesOf(m_session.select(sql)), (QStringList{"a", "b"}));

    struct Change
    {
        // One or more statements parted by "; ", which the loop splits and runs one at a time.
        const char *statement;
        QStringList names;
        QVariantList values;
    };
    // A column more, then one renamed (as many columns as before), then the
    // same names in another order.
    const QList<Change> changes{
            {"ALTER TABLE t ADD COLUMN c INTEGER DEFAULT 7", {"a", "b", "c"}, {1, "x", 7}},
            {"ALTER TABLE t RENAME COLUMN b TO d", {"a", "d", "c"}, {1, "x", 7}},
            {"CREATE TABLE u (c INTEGER, d TEXT, a INTEGER); INSERT INTO u SELECT c, d, a FROM t; "
             "DROP TABLE t; ALTER TABLE u RENAME TO t",
             {"c", "d", "a"},
             {7, "x", 1}},
    };
    for (const Change &change : changes) {
        for (const QString &statement : QString::fromLatin1(change.statement).split("; "))
            m_session.execute(statement);
        const QList<SqlRow> rows = m_session.select(sql);
        ASSERT_EQ(rows.size(), 1) << change.statement;
        EXPECT_EQ(rows.first().columnNames(), change.names) << change.statement;
        // Compared as text, since a number read back is a qint64 and the expected one an int.
        for (int i = 0; i < change.names.size(); ++i)
            EXPECT_EQ(rows.first().value(change.names[i]).toString(), change.values[i].toString())
                    << change.statement << " " << change.names[i].toStdString();
    }
    // Rows already read keep the names they were read with.
    EXPECT_EQ(first.first().columnNames(), (QStringList{"a", "b"}));
    EXPECT_EQ(first.first().value(QStringLiteral("b")), QStringLiteral("x"));
}

TEST_F(SessionTest, TwoSelectsTakenInTurnEachKeepTheirOwnColumns)
{
    m_session.execute(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)"));
    m_session.execute(QStringLiteral("INSERT INTO t VALUES (1, 'x'), (2, 'y')"));
    const QString both = QStringLiteral("SELECT a, b FROM t WHERE a = ?");
    // Gives the same column names as the other query with the contents exchanged: for row (2,
    // 'y'), a reads "y" and b reads 2.
    const QString swapped = QStringLiteral("SELECT b AS a, a AS b FROM t WHERE a = ?");
    for (int round = 0; round < 3; ++round) {
        const QList<SqlRow> plain = m_session.select(both, {1});
        const QList<SqlRow> turned = m_session.select(swapped, {2});
        // Runs the first query again with another binding before plain is checked, so plain must
        // still hold the row it read.
        const QList<SqlRow> none = m_session.select(both, {3});
        ASSERT_EQ(plain.size(), 1);
        ASSERT_EQ(turned.size(), 1);
        EXPECT_TRUE(none.isEmpty());
        EXPECT_EQ(plain.first().value(QStringLiteral("a")), qint64(1));
        EXPECT_EQ(plain.first().value(QStringLiteral("b")), QStringLiteral("x"));
        EXPECT_EQ(turned.first().value(QStringLiteral("a")), QStringLiteral("y"));
        EXPECT_EQ(turned.first().value(QStringLiteral("b")), qint64(2));
    }
}

namespace {
// What the group and others may do with a file: nothing, for the store.
mode_t othersBits(const QString &path)
{
    // Zeroed, so a failed stat returns 0, the very value the tests hope for; the EXPECT on the
    // call is what reports the failure.
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    // Keeps the lowest six permission bits: 0644 gives 044, 0600 gives 0.
    return info.st_mode & (S_IRWXG | S_IRWXO);
}

// Files made while a typical umask of 022 is in force.
struct Umask022
{
    // umask() sets the new mask and returns the old one, which the destructor puts back because
    // the mask belongs to the whole process.
    mode_t previous = ::umask(022);
    ~Umask022() { ::umask(previous); }
};
} // namespace

TEST(SessionFileModes, ANewStoreAndItsJournalFilesAreTheUsersAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    Umask022 umask;
    Session session(path);
    session.select(QStringLiteral("PRAGMA journal_mode = WAL"));
    session.execute(QStringLiteral("CREATE TABLE customers (name TEXT)"));
    session.execute(QStringLiteral("INSERT INTO customers VALUES ('Anar')"));
    // Checked while the session is open, since SQLite normally deletes both side files when the
    // last connection closes.
    for (const QString &file : {path, path + "-wal", path + "-shm"})
        EXPECT_EQ(othersBits(file), 0u) << file.toStdString();
}

TEST(SessionFileModes, AnEarlierReadableStoreIsMadePrivateAndKeepsItsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        // The inner scope closes this session before the mode is loosened, so the next one opens a
        // finished store from an earlier run.
        Session earlier(path);
        earlier.select(QStringLiteral("PRAGMA journal_mode = WAL"));
        earlier.execute(QStringLiteral("CREATE TABLE customers (name TEXT)"));
        earlier.execute(QStringLiteral("INSERT INTO customers VALUES ('Anar')"));
    }
    ::chmod(path.toLocal8Bit().constData(), 0644);
    Umask022 umask;
    Session session(path);
    EXPECT_EQ(othersBits(path), 0u);
    const QList<SqlRow> rows = session.select(QStringLiteral("SELECT name FROM customers"));
    ASSERT_EQ(rows.size(), 1);
    // WAL mode is recorded in the database file, so this write goes to a -wal file without setting
    // the mode again.
    session.execute(QStringLiteral("INSERT INTO customers VALUES ('Leyla')"));
    EXPECT_EQ(othersBits(path + "-wal"), 0u);
}
