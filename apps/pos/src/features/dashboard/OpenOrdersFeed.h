#pragma once

#include "core/database/tables/Orders.h"

#include <QList>
#include <QObject>

class AppDatabase;
class QueryWatch;

// The local orders that are still open ("OPEN", "PREPARING", "READY",
// "SERVED"), earliest opened first, as one immutable state.
struct OpenOrdersState
{
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    QList<OrderEntity> orders;

    // The number of open orders; 0 while loading or after a failure.
    int count() const { return phase == Phase::data ? int(orders.size()) : 0; }
};

// Watches the orders table and replaces its state after every committed write
// to it. Created for a screen and destroyed with it.
class OpenOrdersFeed : public QObject
{
    Q_OBJECT
public:
    explicit OpenOrdersFeed(AppDatabase &db, QObject *parent = nullptr);

    const OpenOrdersState &state() const { return m_state; }

    static const QVariantList &openStatuses();

signals:
    void changed();

private:
    OpenOrdersState m_state;
    QueryWatch *m_watch = nullptr;
};
