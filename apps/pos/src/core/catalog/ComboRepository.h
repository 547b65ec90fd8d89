#pragma once

#include "platform/async/SerialGate.h"
#include "core/catalog/ComboItem.h"
#include "core/database/tables/Combos.h"
#include "platform/result/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;
class EventReporter;
class PendingServerWrites;
struct PendingServerWrite;

// A combo as the combo editor saves it.
struct ComboForm
{
    std::optional<QString> categoryId; // an update without one keeps the stored one
    QString name;                      // trimmed here
    QString description;               // trimmed here
    std::optional<QString> imageUrl;   // none or "": no picture
    double price = 0;
    bool isActive = true;
    QList<ComboItem> items;
};

// The combos made and changed on this terminal. A combo is written here
// first and works offline; the server learns it as a product marked as a
// combo (POST "/menu/products" with the whole combo, or DELETE
// "/menu/products/{id}") through the pending server writes, one waiting
// write per combo ("combo:<id>", a newer one replacing it), replayed at once
// and again with every sync cycle until the server answers.
//
// What stays true:
// - The waiting write is recorded before the row changes, both under one gate
//   that the replay's body maker also takes, so a replay never reads a
//   half-done save. A crash between the two leaves a write the server gets
//   (the next pull brings the combo back), never a saved combo the pull takes
//   for stale. A list file that cannot be written fails the save before the
//   row changes; a row that cannot be written puts the list back.
// - A POST sends the combo as stored when it goes out, whole: a description or
//   picture removed here stays removed on the server.
// - A refused POST is reported ("sync" error in the problem log and to the
//   server's alerts) with the combo's name and the server's reason; the next
//   pull then follows the server.
// - Only catalog editors may write; others are refused before anything changes.
class ComboRepository
{
public:
    struct Neighbours
    {
        std::function<bool()> mayEditCatalog;
        std::function<QDateTime()> clock; // none: the system clock
    };

    static const QString kPendingKind; // "combo"

    ComboRepository(AppDatabase &db, PendingServerWrites &pending,
                    velmora::platform::DiagnosticsLog &diagnostics, EventReporter &events,
                    Neighbours neighbours);
    ComboRepository(const ComboRepository &) = delete;
    ComboRepository &operator=(const ComboRepository &) = delete;

    // The new combo's id once its row is stored.
    QCoro::Task<velmora::platform::Result<QString>> create(ComboForm form, QString tenantId);
    // Writes the row with this id; an id without a row changes and sends nothing.
    QCoro::Task<velmora::platform::Result<>> update(QString id, ComboForm form);
    // Deletes the row with this id and tells the server; an id without a row
    // changes and sends nothing.
    QCoro::Task<velmora::platform::Result<>> hardDelete(QString id);

private:
    QCoro::Task<std::optional<QByteArray>> bodyToSend(PendingServerWrite write);
    QCoro::Task<velmora::platform::Result<>> recordThenWrite(PendingServerWrite write,
                                                             std::function<QCoro::Task<>()> change);
    void reportRefusal(const PendingServerWrite &write, int status, const QString &message);
    std::optional<velmora::platform::Failure> refusal() const;
    QDateTime now() const;

    AppDatabase &m_db;
    PendingServerWrites &m_pending;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    EventReporter &m_events;
    Neighbours m_neighbours;
    velmora::platform::SerialGate m_gate;
};

} // namespace velmora::pos
