/*
 * Stores combo categories in the local database, with no server call. Create, update and delete
 * first ask whether the signed-in staff member may edit, then work on the table; counting only
 * reads and needs no permission. Database exceptions are caught in each method, logged, and
 * returned as a Failure, so callers check the Result. Deleting is guarded by a count of the combos
 * that still name the category.
 */
#include "core/catalog/ComboCategoryRepository.h"

#include "platform/api/FriendlyErrors.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QLoggingCategory>
#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcComboCategories, "velmora.catalog.combocategories")

namespace {

// Logs the technical text and gives the caller the friendly one, so each catch block needs a
// single call.
Failure storeFailureOf(const std::exception &error)
{
    qCWarning(lcComboCategories) << "combo category store:" << error.what();
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

} // namespace

ComboCategoryRepository::ComboCategoryRepository(AppDatabase &db, Neighbours neighbours)
    : m_db(db)
    , m_neighbours(std::move(neighbours))
{
}

// A clock can be passed in, which lets a caller control the stored times.
QDateTime ComboCategoryRepository::now() const
{
    return m_neighbours.clock ? m_neighbours.clock() : QDateTime::currentDateTime();
}

// Without a mayEditCatalog callback every write is refused; permission has to be given explicitly.
std::optional<Failure> ComboCategoryRepository::refusal() const
{
    if (m_neighbours.mayEditCatalog && m_neighbours.mayEditCatalog())
        return std::nullopt;
    qCInfo(lcComboCategories) << "refused here: the signed-in role may not edit the catalog";
    return Failure{FailureKind::refused, t(tr::catErrorNotAllowed)};
}

QCoro::Task<Result<QString>> ComboCategoryRepository::create(ComboCategoryForm form,
                                                             QString tenantId)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // The id is made here because no server assigns one. It is returned only after the insert
    // succeeded.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Read once, so that createdAt and updatedAt of a new row are exactly equal.
    const QDateTime stamp = now();
    // Trimmed before the emptiness test, so a description of blanks only is stored as none.
    const QString description = form.description.trimmed();
    try {
        co_await m_db.comboCategories().insert(ComboCategoriesCompanion{
                .id = id,
                .tenantId = tenantId,
                .name = form.name.trimmed(),
                .description = description.isEmpty() ? std::nullopt : std::optional(description),
                .color = form.color,
                .imageUrl =
                        form.imageUrl && !form.imageUrl->isEmpty() ? form.imageUrl : std::nullopt,
                .isActive = form.isActive,
                .sortOrder = form.sortOrder,
                .createdAt = stamp,
                .updatedAt = stamp,
        });
    } catch (const std::exception &error) {
        co_return storeFailureOf(error);
    }
    co_return id;
}

// The id, tenant and creation time are not given to the companion; only the editable fields and
// updatedAt are.
QCoro::Task<Result<>> ComboCategoryRepository::update(QString id, ComboCategoryForm form)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        // Unlike create, this passes an empty text, not an absent value, for a cleared description
        // or picture.
        co_await m_db.comboCategories().update(
                ComboCategoriesCompanion{
                        .name = form.name.trimmed(),
                        .description = form.description.trimmed(),
                        .color = form.color,
                        .imageUrl = form.imageUrl.value_or(QString()),
                        .isActive = form.isActive,
                        .sortOrder = form.sortOrder,
                        .updatedAt = now(),
                },
                m_db.comboCategories().col(QStringLiteral("id")).eq(id));
    } catch (const std::exception &error) {
        co_return storeFailureOf(error);
    }
    // Success means the statement ran, not that a row matched: an unknown id ends here as well.
    co_return Result<>();
}

// The number can be out of date by the time the user confirms a delete, which is why hardDelete
// counts again itself.
QCoro::Task<Result<int>> ComboCategoryRepository::countCombosIn(QString id)
{
    try {
        co_return co_await m_db.combos().count(
                m_db.combos().col(QStringLiteral("category_id")).eq(id));
    } catch (const std::exception &error) {
        co_return storeFailureOf(error);
    }
}

// A result above 0 is not a Failure but means nothing was deleted: with 3 combos in the category
// it gives 3 and the row stays. Callers must check the number.
QCoro::Task<Result<int>> ComboCategoryRepository::hardDelete(QString id)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        // One transaction: a combo saved into the category meanwhile keeps it.
        const AppDatabase &db = m_db;
        // The count and the delete both take the session s, which keeps them in this transaction.
        // The id is captured by value, so the work has its own copy.
        co_return co_await m_db.transaction([&db, id](Session &s) {
            const int holding =
                    db.combos().count(s, db.combos().col(QStringLiteral("category_id")).eq(id));
            if (holding == 0)
                db.comboCategories().deleteWhere(
                        s, db.comboCategories().col(QStringLiteral("id")).eq(id));
            return holding;
        });
    } catch (const std::exception &error) {
        co_return storeFailureOf(error);
    }
}

} // namespace velmora::pos
