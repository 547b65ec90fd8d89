/*
 * Carries table rows between SQLite and C++ in both directions, and generates the types that hold
 * them. On a read, mapRow fills a plain Data field by field and seals it in an immutable record.
 * On a write, a companion is checked by validateIntegrity and turned by toColumns into pairs of
 * SQL name and bound value; toColumns makes no check itself, so the check has to come first. The
 * functions keep no state. They match a field to its descriptor by index alone, which holds
 * because the members, the visit calls and the descriptors expand from the same column list.
 */
#pragma once

// The machinery shared by the twelve tables. Each table lists its columns once
// in an X-macro, C(field, "sql_name", Type, NotNull|Nullable, Required|Optional|Auto, default),
// and the macros below turn that list into the row record, the companion and
// the column descriptors. The generic functions read, show, compare and check
// records through the records' `visit`, which hands each field with its
// column index, in column order.

#include "core/database/ColumnDef.h"
#include "core/database/DatabaseErrors.h"
#include "core/database/SqlRow.h"
#include "orders/SqlValue.h"
#include "core/database/Value.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

namespace velmora::pos {

// A nullable column is held as an optional, so NULL stays distinct from a zero or an empty text; a
// NOT NULL column is the bare type.
template<class T, bool Nullable>
using FieldT = std::conditional_t<Nullable, std::optional<T>, T>;

// Static templates over two shapes. E is a row record with Data, visit, visitPair and tableInfo; C
// is a companion with visit and tableInfo, and perhaps a rowid member.
struct RecordSupport
{
    // Builds a record from one result row, looking each column up by name, so the order of the
    // select's columns does not matter. With the prefix "o" the column "id" is read as "o.id"; an
    // empty prefix reads plain "id". An outer join's unmatched side, all NULL, throws here as soon
    // as the table has a NOT NULL column, so a caller must test for it first.
    template<class E>
    static E mapRow(const SqlRow &row, const QString &tablePrefix)
    {
        const TableInfo &info = E::tableInfo();
        const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
        typename E::Data data;
        E::visit(data, [&](int i, auto &field) {
            const ColumnDef &col = info.columns.at(i);
            const QVariant v = row.value(prefix + col.sqlName);
            if constexpr (IsStdOptional<std::remove_cvref_t<decltype(field)>>::value) {
                if (v.isNull()) {
                    field.reset();
                } else {
                    // The conversion gets a plain value to fill, not the optional, which is set
                    // only once the conversion has returned.
                    typename std::remove_cvref_t<decltype(field)>::value_type value{};
                    velmora::orders::SqlValue::fromSql(v, value);
                    field = std::move(value);
                }
            } else {
                // A bare field has no way to say NULL, so the row is refused with the table and
                // column named, instead of passing off a default as stored data. The code 0 marks
                // an error raised here, not one of SQLite's result codes.
                if (v.isNull())
                    throw DatabaseException(
                            0,
                            QStringLiteral("NULL read from the NOT NULL column %1.%2")
                                    .arg(info.name, col.sqlName));
                velmora::orders::SqlValue::fromSql(v, field);
            }
        });
        return E(std::move(data));
    }

    // Keys are the C++ field names, not the SQL column names.
    template<class E>
    static QJsonObject toJson(const E &record)
    {
        QJsonObject json;
        const TableInfo &info = E::tableInfo();
        E::visit(record.data(), [&](int i, const auto &field) {
            json.insert(info.columns.at(i).field, velmora::orders::SqlValue::toJson(field));
        });
        return json;
    }

    template<class E>
    static QString toString(const E &record)
    {
        QStringList parts;
        const TableInfo &info = E::tableInfo();
        E::visit(record.data(), [&](int i, const auto &field) {
            parts << info.columns.at(i).field + QStringLiteral(": ")
                            + velmora::orders::SqlValue::toText(field);
        });
        return info.recordName + QLatin1Char('(') + parts.join(QStringLiteral(", "))
                + QLatin1Char(')');
    }

    // Compares every column by value. The result must agree with hash(), which walks the same
    // columns.
    template<class E>
    static bool equals(const E &a, const E &b)
    {
        // Copies of a record share one Data, so comparing a row with its own copy ends here
        // without looking at a field.
        if (&a.data() == &b.data())
            return true;
        bool equal = true;
        // The visit cannot stop early, but once a pair differs the && skips the remaining
        // comparisons.
        E::visitPair(a.data(), b.data(), [&](const auto &fa, const auto &fb) {
            equal = equal && velmora::orders::SqlValue::same(fa, fb);
        });
        return equal;
    }

    // Folds the columns into the seed one after another, so the same values in a different column
    // order normally give another hash. Equal records agree only when hashed with the same seed.
    template<class E>
    static size_t hash(const E &record, size_t seed)
    {
        E::visit(record.data(), [&](int, const auto &field) {
            seed = seed
                    ^ (velmora::orders::SqlValue::hashOf(field, 0) + 0x9e3779b9 + (seed << 6)
                       + (seed >> 2));
        });
        return seed;
    }

    // The present values of a companion, as (column index, bound value).
    template<class C>
    static QList<QPair<int, QVariant>> presentValues(const C &companion)
    {
        QList<QPair<int, QVariant>> out;
        C::visit(companion, [&](int i, const auto &value) {
            // An absent value is left out altogether, while a present NULL is kept as a null
            // QVariant. That is how a write can tell "leave this column alone" from "set it to
            // NULL".
            if (!value.isPresent())
                return;
            out.append({i,
                        value.isNull() ? QVariant()
                                       : velmora::orders::SqlValue::toSql(value.value())});
        });
        return out;
    }

    // The present columns under their SQL names, in column order, with the rowid last if there is
    // one.
    template<class C>
    static QList<QPair<QString, QVariant>> toColumns(const C &companion)
    {
        QList<QPair<QString, QVariant>> out;
        const TableInfo &info = C::tableInfo();
        for (const auto &[i, v] : presentValues(companion))
            out.append({info.columns.at(i).sqlName, v});
        // The rowid is no part of the column list, so visit does not reach it; the branch is
        // compiled only for companions that declare the member.
        if constexpr (requires { companion.rowid; }) {
            if (companion.rowid.isPresent())
                out.append({QStringLiteral("rowid"),
                            companion.rowid.isNull() ? QVariant()
                                                     : QVariant(companion.rowid.value())});
        }
        return out;
    }

    template<class C>
    static QString companionToString(const C &companion)
    {
        QStringList parts;
        const TableInfo &info = C::tableInfo();
        // Keeps the three states apart in the text: "Value.absent()", "Value(null)" and
        // "Value(...)" with the content.
        auto show = [](const auto &value) {
            if (!value.isPresent())
                return QStringLiteral("Value.absent()");
            return QStringLiteral("Value(")
                    + (value.isNull() ? QStringLiteral("null")
                                      : velmora::orders::SqlValue::toText(value.value()))
                    + QLatin1Char(')');
        };
        C::visit(companion, [&](int i, const auto &value) {
            parts << info.columns.at(i).field + QStringLiteral(": ") + show(value);
        });
        if constexpr (requires { companion.rowid; })
            parts << QStringLiteral("rowid: ") + show(companion.rowid);
        return info.companionName + QLatin1Char('(') + parts.join(QStringLiteral(", "))
                + QLatin1Char(')');
    }

    // Each failure as "field: reason", in column order.
    template<class C>
    static QStringList validateIntegrity(const C &companion, bool isInserting)
    {
        QStringList failures;
        const TableInfo &info = C::tableInfo();
        C::visit(companion, [&](int i, const auto &value) {
            const ColumnDef &col = info.columns.at(i);
            // A present NULL in a NOT NULL column fails on inserts and updates alike. An absent
            // value fails only on an insert and only for a Required column: an update may name
            // just the columns it changes, and absent Optional or Auto columns pass. All failures
            // are gathered, not just the first.
            if (value.isPresent()) {
                if (value.isNull() && !col.nullable)
                    failures << col.field + QStringLiteral(": NULL is not allowed here");
            } else if (isInserting && col.role == ColumnRole::Required) {
                failures << col.field + QStringLiteral(": a required value is missing");
            }
        });
        return failures;
    }
};

// The nullability word of a column entry is pasted onto this prefix; any other word leaves an
// undefined name and does not compile.
#define VDB_NULL_NotNull false
#define VDB_NULL_Nullable true

#define VDB_DATA_MEMBER(field, sql, Type, nul, role, def) FieldT<Type, VDB_NULL_##nul> field{};
#define VDB_GETTER(field, sql, Type, nul, role, def) \
    const FieldT<Type, VDB_NULL_##nul> &field() const \
    { \
        return m_data->field; \
    }
// Relies on the names i, d and v of the enclosing visit. The i++ per entry gives the index into
// TableInfo::columns, so every entry must expand to exactly one call.
#define VDB_VISIT(field, sql, Type, nul, role, def) v(i++, d.field);
#define VDB_VISIT_PAIR(field, sql, Type, nul, role, def) v(a.field, b.field);
// The trailing comma makes each entry one element of the braced column list in tableInfo().
#define VDB_COLUMN(field, sql, Type, nul, role, def) \
    ColumnDef{QStringLiteral(#field), QStringLiteral(sql), SqlKindOf<Type>::kind, \
              VDB_NULL_##nul,         ColumnRole::role,    def},
// Value<Type> is used for nullable columns too, since Value itself can hold NULL.
#define VDB_COMPANION_MEMBER(field, sql, Type, nul, role, def) Value<Type> field{};
// The role picks the expansion: a Required qint64 column named id becomes "qint64 id,", an
// Optional or Auto one becomes nothing. Because of the trailing comma, insert's parameter list
// must always end with one more parameter.
#define VDB_INSERT_PARAM(field, sql, Type, nul, role, def) VDB_PARAM_##role(Type, field)
#define VDB_PARAM_Required(Type, field) Type field,
#define VDB_PARAM_Optional(Type, field)
#define VDB_PARAM_Auto(Type, field)
#define VDB_INSERT_ARG(field, sql, Type, nul, role, def) VDB_ARG_##role(field)
#define VDB_ARG_Required(field) std::move(field),
#define VDB_ARG_Optional(field)
#define VDB_ARG_Auto(field)
#define VDB_INSERT_SET(field, sql, Type, nul, role, def) VDB_SET_##role(field)
#define VDB_SET_Required(field) c.field = std::move(field);
#define VDB_SET_Optional(field)
#define VDB_SET_Auto(field)

// The immutable row record of a table: one field per column with a getter of
// the field's name, toJson, equality, hash and the text form.
#define VELMORA_ROW_RECORD(Entity, Companion, sqlTable, autoIncrement, COLUMNS) \
    class Entity \
    { \
    public: \
        struct Data \
        { \
            COLUMNS(VDB_DATA_MEMBER) \
        }; \
        Entity() \
            : m_data(emptyData()) \
        { \
        } \
        explicit Entity(Data data) \
            : m_data(std::make_shared<const Data>(std::move(data))) \
        { \
        } \
        COLUMNS(VDB_GETTER) \
        const Data &data() const \
        { \
            return *m_data; \
        } \
        template<class D, class V> \
        static void visit(D &d, V &&v) \
        { \
            int i = 0; \
            COLUMNS(VDB_VISIT) \
        } \
        template<class V> \
        static void visitPair(const Data &a, const Data &b, V &&v) \
        { \
            COLUMNS(VDB_VISIT_PAIR) \
        } \
        static const TableInfo &tableInfo() \
        { \
            static const TableInfo info{QStringLiteral(sqlTable), \
                                        QStringLiteral(#Entity), \
                                        QStringLiteral(#Companion), \
                                        {COLUMNS(VDB_COLUMN)}, \
                                        autoIncrement}; \
            return info; \
        } \
        QJsonObject toJson() const \
        { \
            return RecordSupport::toJson(*this); \
        } \
        QString toString() const \
        { \
            return RecordSupport::toString(*this); \
        } \
        size_t hashCode() const \
        { \
            return RecordSupport::hash(*this, 0); \
        } \
        friend bool operator==(const Entity &a, const Entity &b) \
        { \
            return RecordSupport::equals(a, b); \
        } \
        friend size_t qHash(const Entity &e, size_t seed = 0) \
        { \
            return RecordSupport::hash(e, seed); \
        } \
\
    private: \
        /* Copies share the one immutable row: lists of thousands of rows are \
           copied and compared on every change of the screens. */ \
        static const std::shared_ptr<const Data> &emptyData() \
        { \
            static const std::shared_ptr<const Data> empty = std::make_shared<const Data>(); \
            return empty; \
        } \
        std::shared_ptr<const Data> m_data; \
    };

// The companion of a table: every column as an optional Value, `insert` with
// the required columns as arguments (the others given by designated
// initialisers in the last argument), `toColumns` and the text form.

} // namespace velmora::pos

// The two insert overloads differ in their last parameter: without a companion the first one runs
// and forwards an empty one. Required arguments are assigned after the others are taken over, so
// they win if both set the same field. Macros ignore namespaces, so the expansion has to stand
// where Value, TableInfo and RecordSupport can be found. EXTRA comes after the columns, which puts
// its members last in designated initialisers.
#define VELMORA_COMPANION(Companion, Entity, COLUMNS, EXTRA) \
    struct Companion \
    { \
        COLUMNS(VDB_COMPANION_MEMBER) \
        EXTRA \
        using Record = Entity; \
        static Companion insert(COLUMNS(VDB_INSERT_PARAM) std::nullptr_t = nullptr) \
        { \
            return insert(COLUMNS(VDB_INSERT_ARG) Companion{}); \
        } \
        static Companion insert(COLUMNS(VDB_INSERT_PARAM) Companion others) \
        { \
            Companion c = std::move(others); \
            COLUMNS(VDB_INSERT_SET) \
            return c; \
        } \
        template<class D, class V> \
        static void visit(D &d, V &&v) \
        { \
            int i = 0; \
            COLUMNS(VDB_VISIT) \
        } \
        static const TableInfo &tableInfo() \
        { \
            return Entity::tableInfo(); \
        } \
        QList<QPair<QString, QVariant>> toColumns() const \
        { \
            return RecordSupport::toColumns(*this); \
        } \
        QString toString() const \
        { \
            return RecordSupport::companionToString(*this); \
        } \
        friend bool operator==(const Companion &, const Companion &) = default; \
    };
// Passed as EXTRA to give a companion an explicit rowid. The defaulted equality includes it, but
// visit and therefore validateIntegrity do not.
#define VELMORA_ROWID Value<qint64> rowid{};
#define VELMORA_NO_EXTRA
