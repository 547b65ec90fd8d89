#pragma once

#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/database/TableAccessor.h"

#include <QList>

#include <functional>

namespace velmora::pos {

// The rows of one watched query as a state holder: loading until the first
// result, then the rows of the latest run, or its failure (which keeps the
// rows delivered before it). The query runs
// again after every committed write to its table. `arrange` (when given)
// reorders each result before it becomes the state, for orders SQL cannot
// express.
template<class E>
class WatchedRows : public velmora::platform::Observable
{
public:
    using State = velmora::platform::Loadable<QList<E>>;
    using Arrange = std::function<void(QList<E> &)>;

    template<class C>
    WatchedRows(const TableAccessor<E, C> &table, Query query, Arrange arrange = {},
                QObject *parent = nullptr)
        : velmora::platform::Observable(parent)
    {
        table.watch(
                std::move(query), this,
                [this, arrange](const QList<E> &rows) {
                    QList<E> arranged = rows;
                    if (arrange)
                        arrange(arranged);
                    m_state = State::loaded(std::move(arranged));
                    emit changed();
                },
                [this](const QString &message) {
                    m_state = m_state.failedWith(message);
                    emit changed();
                });
    }

    const State &state() const { return m_state; }

private:
    State m_state;
};

} // namespace velmora::pos
