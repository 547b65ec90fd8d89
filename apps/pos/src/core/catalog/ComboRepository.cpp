/*
 * Writes combos to the local database and queues the matching server call. Create, update and
 * hardDelete check the role, take the gate and let recordThenWrite store first the waiting write
 * and then the row; once the gate is free they start a detached replay. The replay comes back
 * through bodyToSend, which takes the same gate and builds a POST from the row as it then stands,
 * and a refusal comes back through reportRefusal. Database exceptions in these writers are
 * returned as a Failure.
 */
#include "core/catalog/ComboRepository.h"

#include "platform/api/ApiBase.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/ComboPostBody.h"
#include "core/sync/PendingServerWrites.h"
#include "platform/i18n/keys/cat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCombos, "velmora.catalog.combos")

namespace {

const QString kComboProductsPath = QStringLiteral("/menu/products");

// Create, update and delete of one combo share this key, so a later write takes the place of the
// one still waiting.
QString comboKey(const QString &id)
{
    return ComboRepository::kPendingKind + QLatin1Char(':') + id;
}

// An empty picture address means none to every reader.
std::optional<QString> pictureOrNone(const std::optional<QString> &url)
{
    return url && !url->isEmpty() ? url : std::nullopt;
}

Failure localFailureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

} // namespace

const QString ComboRepository::kPendingKind = QStringLiteral("combo");

ComboRepository::ComboRepository(AppDatabase &db, PendingServerWrites &pending,
                                 DiagnosticsLog &diagnostics, EventReporter &events,
                                 Neighbours neighbours)
    : m_db(db)
    , m_pending(pending)
    , m_diagnostics(diagnostics)
    , m_events(events)
    , m_neighbours(std::move(neighbours))
{
    // Both callbacks capture this, so the repository has to outlive any replay that may still call
    // them.
    m_pending.setBodyMaker(kPendingKind,
                           [this](PendingServerWrite write) { return bodyToSend(write); });
    m_pending.setRefusalHook(
            kPendingKind,
            [this](const PendingServerWrite &write, int status, const QString &message) {
                reportRefusal(write, status, message);
            });
}

QDateTime ComboRepository::now() const
{
    return m_neighbours.clock ? m_neighbours.clock() : QDateTime::currentDateTime();
}

std::optional<Failure> ComboRepository::refusal() const
{
    // Without a mayEditCatalog function nobody may write: a missing check counts as a refusal.
    if (m_neighbours.mayEditCatalog && m_neighbours.mayEditCatalog())
        return std::nullopt;
    qCInfo(lcCombos) << "combo write refused here: the signed-in role may not edit the catalog";
    return Failure{FailureKind::refused, t(tr::catErrorNotAllowed)};
}

// The write is taken by value because this coroutine can suspend at the gate, and a reference
// might not outlast that wait. A DELETE passes through with the body it was recorded with.
QCoro::Task<std::optional<QByteArray>> ComboRepository::bodyToSend(PendingServerWrite write)
{
    // Never while a save is between its waiting write and its row.
    const SerialGate::Turn turn = co_await m_gate.enter();
    if (write.method != "POST")
        co_return write.body;
    const std::optional<ComboEntity> combo = co_await m_db.combos().getSingleOrNull(
            m_db.combos().col(QStringLiteral("id")).eq(write.id()));
    // Gone here since (a crash before its row was written): as it was made.
    if (!combo)
        co_return write.body;
    // A row whose items cannot be turned into a body yields no body at all, so a broken combo is
    // not sent with its components missing.
    const std::optional<QByteArray> body = buildComboPostBody(*combo);
    if (!body)
        qCWarning(lcCombos) << "combo" << write.id() << "not sent: its items cannot be read";
    co_return body;
}

void ComboRepository::reportRefusal(const PendingServerWrite &write, int status,
                                    const QString &message)
{
    // A refused DELETE is not reported.
    if (write.method != "POST")
        return;
    // The name is read from the write's own body, so no database read is needed here. A body that
    // is not a JSON object gives an empty name; the id in the details still tells which combo it
    // was.
    const QString name =
            QJsonDocument::fromJson(write.body).object().value(QStringLiteral("name")).toString();
    const QString text = QStringLiteral("Kombo serverə göndərilmədi: %1").arg(name);
    const QString details =
            QStringLiteral("%1 (HTTP %2): %3").arg(write.id()).arg(status).arg(message);
    m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("error"), text, details);
    startDetached(m_events.syncError(text, details), "combo refusal report");
}

// Callers must hold m_gate for the whole call. The remembered previous write is put back if the
// change fails, and without the gate another save of the same combo could slip in during the await
// and have its newer write overwritten by that older one.
QCoro::Task<Result<>> ComboRepository::recordThenWrite(PendingServerWrite write,
                                                       std::function<QCoro::Task<>()> change)
{
    const std::optional<PendingServerWrite> previous = m_pending.find(write.key);
    // Copied now because the write is moved away in the next statement, and restore still needs
    // the key.
    const QString key = write.key;
    if (!m_pending.add(std::move(write)))
        co_return Failure{FailureKind::unexpected, t(tr::catErrorComboNotSaved)};
    try {
        // The closure lives in this coroutine's frame as a by-value parameter. That matters
        // because a lambda coroutine reads its captures from the closure object, which therefore
        // has to exist until the awaited task ends.
        co_await change();
    } catch (const std::exception &error) {
        qCWarning(lcCombos) << "combo not written here:" << error.what();
        // For an edit of a combo whose creation is still waiting, this brings back the creating
        // POST; with nothing waiting before, previous is empty.
        if (!m_pending.restore(key, previous))
            qCWarning(lcCombos) << "the waiting write of" << key << "could not be put back";
        co_return localFailureOf(error);
    }
    co_return Result<>();
}

QCoro::Task<Result<QString>> ComboRepository::create(ComboForm form, QString tenantId)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // The id is made here and not by the server, so a combo can be created, shown and edited while
    // offline.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime stamp = now();
    const QString description = form.description.trimmed();
    const std::optional<QString> picture = pictureOrNone(form.imageUrl);
    // A blank description is stored as null here, whereas update stores an empty text. Both time
    // stamps come from the same clock reading, so a combo never edited has equal ones.
    const ComboEntity row(ComboEntity::Data{
            .id = id,
            .tenantId = tenantId,
            .categoryId = form.categoryId,
            .name = form.name.trimmed(),
            .description = description.isEmpty() ? std::nullopt : std::optional(description),
            .imageUrl = picture,
            .price = form.price,
            .itemsJson = encodeComboItems(form.items),
            .isActive = form.isActive,
            .sortOrder = 0,
            .createdAt = stamp,
            .updatedAt = stamp,
    });
    // Built before the gate and before anything is recorded, so a combo that gives no body fails
    // without leaving a trace.
    const std::optional<QByteArray> body = buildComboPostBody(row);
    if (!body)
        co_return Failure{FailureKind::unexpected, t(tr::catErrorComboNotSaved)};

    // Declared outside the block so that the result outlives the gate's turn, which ends at the
    // closing brace.
    Result<> written;
    {
        const SerialGate::Turn turn = co_await m_gate.enter();
        written = co_await recordThenWrite(
                PendingServerWrite{comboKey(id), "POST", kComboProductsPath, *body, std::nullopt},
                [this, row]() -> QCoro::Task<> {
                    const ComboEntity::Data &d = row.data();
                    co_await m_db.combos().insert(CombosCompanion{
                            .id = d.id,
                            .tenantId = d.tenantId,
                            .categoryId = d.categoryId,
                            .name = d.name,
                            .description = d.description,
                            .imageUrl = d.imageUrl,
                            .price = d.price,
                            .itemsJson = d.itemsJson,
                            .isActive = d.isActive,
                            .sortOrder = d.sortOrder,
                            .createdAt = d.createdAt,
                            .updatedAt = d.updatedAt,
                    });
                });
    }
    if (!written)
        co_return written.failure();
    // Started after the turn has ended, since bodyToSend needs the same gate. It is detached, so
    // the caller gets the id without waiting for the network.
    startDetached(m_pending.replay(), "combo sent to the server");
    co_return id;
}

QCoro::Task<Result<>> ComboRepository::update(QString id, ComboForm form)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    Result<> written;
    {
        // The gate is taken before the row is read, so the merge below starts from the result of
        // the last finished save and not from one still under way.
        const SerialGate::Turn turn = co_await m_gate.enter();
        const Expr same = m_db.combos().col(QStringLiteral("id")).eq(id);
        std::optional<ComboEntity> stored;
        try {
            stored = co_await m_db.combos().getSingleOrNull(same);
        } catch (const std::exception &error) {
            co_return localFailureOf(error);
        }
        if (!stored)
            co_return Result<>();
        // Starting from the stored data keeps what the form does not carry, such as the tenant,
        // sort order and creation time, in the body built below.
        ComboEntity::Data d = stored->data();
        if (form.categoryId)
            d.categoryId = form.categoryId;
        d.name = form.name.trimmed();
        // Kept as typed (trimmed) even when empty: the editor cleared it.
        d.description = form.description.trimmed();
        // No picture becomes an empty text here, not null as in create; pictureOrNone's rule makes
        // the two equal for readers.
        d.imageUrl = form.imageUrl.value_or(QString());
        d.price = form.price;
        d.itemsJson = encodeComboItems(form.items);
        d.isActive = form.isActive;
        d.updatedAt = now();
        const ComboEntity row(d);
        const std::optional<QByteArray> body = buildComboPostBody(row);
        if (!body)
            co_return Failure{FailureKind::unexpected, t(tr::catErrorComboNotSaved)};
        written = co_await recordThenWrite(
                PendingServerWrite{comboKey(id), "POST", kComboProductsPath, *body, std::nullopt},
                [this, row, same, hasCategory = form.categoryId.has_value()]() -> QCoro::Task<> {
                    const ComboEntity::Data &r = row.data();
                    // Names only the columns the editor can change. The category joins them only
                    // when the form has one.
                    CombosCompanion change{
                            .name = r.name,
                            .description = r.description,
                            .imageUrl = r.imageUrl,
                            .price = r.price,
                            .itemsJson = r.itemsJson,
                            .isActive = r.isActive,
                            .updatedAt = r.updatedAt,
                    };
                    if (hasCategory)
                        change.categoryId = r.categoryId;
                    co_await m_db.combos().update(change, same);
                });
    }
    if (!written)
        co_return written;
    startDetached(m_pending.replay(), "combo sent to the server");
    co_return Result<>();
}

QCoro::Task<Result<>> ComboRepository::hardDelete(QString id)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // Worked out before the gate because it depends on the id alone; its absence matters only once
    // a row is known to exist.
    const std::optional<QString> segment = apiPathSegment(id);
    Result<> written;
    {
        const SerialGate::Turn turn = co_await m_gate.enter();
        const Expr same = m_db.combos().col(QStringLiteral("id")).eq(id);
        int rows = 0;
        try {
            rows = co_await m_db.combos().count(same);
        } catch (const std::exception &error) {
            co_return localFailureOf(error);
        }
        // Deleting a combo that is already gone counts as success, so repeating a delete does no
        // harm and queues nothing.
        if (rows == 0)
            co_return Result<>();
        if (!segment) {
            // An id no path can carry was never the server's: only the row goes.
            qCWarning(lcCombos) << "combo" << id << "deleted here only: its id fits no path";
            try {
                co_await m_db.combos().deleteWhere(same);
            } catch (const std::exception &error) {
                co_return localFailureOf(error);
            }
            co_return Result<>();
        }
        // Shares its key with the combo's POST: a combo created offline and deleted before any
        // replay leaves just this DELETE waiting. The body is empty because the path already
        // carries the id.
        written = co_await recordThenWrite(
                PendingServerWrite{comboKey(id), "DELETE",
                                   kComboProductsPath + QLatin1Char('/') + *segment, QByteArray(),
                                   std::nullopt},
                [this, same]() -> QCoro::Task<> { co_await m_db.combos().deleteWhere(same); });
    }
    if (!written)
        co_return written;
    startDetached(m_pending.replay(), "combo delete sent to the server");
    co_return Result<>();
}

} // namespace velmora::pos
