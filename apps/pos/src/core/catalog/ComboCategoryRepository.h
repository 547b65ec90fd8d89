#pragma once

#include "platform/result/Result.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::pos {

class AppDatabase;

// A combo category as its editor saves it.
struct ComboCategoryForm
{
    QString name;                    // trimmed here
    QString description;             // trimmed here
    QString color;                   // stored as given ("#EC4899")
    std::optional<QString> imageUrl; // none or "": no picture
    bool isActive = true;
    qint64 sortOrder = 0;
};

// The groups combos are shown in. They live on this terminal only: nothing of
// them reaches the server. Only catalog editors may write; others are refused
// before anything changes.
class ComboCategoryRepository
{
public:
    struct Neighbours
    {
        std::function<bool()> mayEditCatalog;
        std::function<QDateTime()> clock; // none: the system clock
    };

    ComboCategoryRepository(AppDatabase &db, Neighbours neighbours);

    // The new category's id once its row is stored.
    QCoro::Task<velmora::platform::Result<QString>> create(ComboCategoryForm form,
                                                           QString tenantId);
    // Writes the row with this id (none: nothing changes).
    QCoro::Task<velmora::platform::Result<>> update(QString id, ComboCategoryForm form);
    // How many combos, active or not, name this category.
    QCoro::Task<velmora::platform::Result<int>> countCombosIn(QString id);
    // Deletes the category unless a combo names it, counted in the same
    // transaction: gives that count, 0 when the row went (or was not there).
    QCoro::Task<velmora::platform::Result<int>> hardDelete(QString id);

private:
    std::optional<velmora::platform::Failure> refusal() const;
    QDateTime now() const;

    AppDatabase &m_db;
    Neighbours m_neighbours;
};

} // namespace velmora::pos
