#pragma once

#include "platform/async/CoalescingRun.h"
#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/loyalty/LoyaltyRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>

namespace velmora::pos {

class LoyaltyRepository;

// The programme's settings as the loyalty screens watch them: loading until
// the first answer, then the settings or the failure's text (settings loaded
// before stay in the state). Loaded at the first `watch` and again on
// `invalidate`; otherwise kept for the life of the program. While a reload
// runs the state keeps what it had.
class LoyaltyConfigNotifier : public velmora::platform::Observable
{
public:
    using State = velmora::platform::Loadable<LoyaltyConfig>;

    explicit LoyaltyConfigNotifier(LoyaltyRepository &repository, QObject *parent = nullptr);

    const State &state() const { return m_state; }

    // Starts the first load; later calls do nothing.
    void watch();
    // Loads again (the refresh button). Never fails.
    QCoro::Task<> invalidate();

private:
    QCoro::Task<> loadOnce();

    LoyaltyRepository &m_repository;
    State m_state;
    bool m_watched = false;
    velmora::platform::CoalescingRun m_reload{[this] { return loadOnce(); }};
};

// The customers of one search text, as LoyaltyConfigNotifier holds the settings.
class LoyaltyCustomersNotifier : public velmora::platform::Observable
{
public:
    using State = velmora::platform::Loadable<QList<LoyaltyCustomer>>;

    LoyaltyCustomersNotifier(LoyaltyRepository &repository, QString search,
                             QObject *parent = nullptr);

    const QString &search() const { return m_search; }
    const State &state() const { return m_state; }
    bool isLoading() const { return m_reload.isRunning(); }

    void watch();
    QCoro::Task<> invalidate();

private:
    QCoro::Task<> loadOnce();

    LoyaltyRepository &m_repository;
    QString m_search;
    State m_state;
    bool m_watched = false;
    velmora::platform::CoalescingRun m_reload{[this] { return loadOnce(); }};
};

// The customer lists by search text. A text asked for again gets the list
// it had, without a request. Only the kMaxKept latest texts are kept; an
// older one is let go once nobody holds it and it is not loading.
class LoyaltyCustomersFamily
{
public:
    static constexpr int kMaxKept = 50;

    explicit LoyaltyCustomersFamily(LoyaltyRepository &repository);

    std::shared_ptr<LoyaltyCustomersNotifier> of(const QString &search);
    qsizetype keptCount() const { return m_holders.size(); }

private:
    void letGoOfOldest();

    LoyaltyRepository &m_repository;
    QHash<QString, std::shared_ptr<LoyaltyCustomersNotifier>> m_holders;
    QStringList m_latest; // the texts, the latest used last
};

} // namespace velmora::pos
