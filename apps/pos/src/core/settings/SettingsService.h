#pragma once

#include "platform/async/SerialGate.h"
#include "printing/PrintLayout.h"
#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QObject>

#include <QCoroTask>

#include <memory>

namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class TranslationsProvider;
}

namespace velmora::pos {

// The state holder of the restaurant settings. Created with the defaults, it
// loads the stored values once in the background and then notifies again;
// every change goes through update, which stores the whole record.
class SettingsService : public QObject
{
    Q_OBJECT
public:
    // Starts loading the stored values without waiting for them. Keeps the
    // layout switches of `printLayout` (which outlives the service) in step
    // with the state. The record is stored in `storage`, which outlives the
    // service too.
    SettingsService(velmora::platform::AppSecureStorage &storage,
                    velmora::printing::PrintLayoutHolder &printLayout, QObject *parent = nullptr);

    const velmora::orders::RestaurantSettings &state() const { return m_state; }
    bool isLoaded() const { return m_loaded; }

    // Makes `next` the state at once (watchers are notified even when nothing
    // changed), hands the printing values to the print layout, then stores
    // all 57 keys in field order as one batch (AppSecureStorage::writeBatch).
    // Updates store one at a time in the order they were called. A refused
    // key fails the update at that key: the state keeps the new record, later
    // keys keep their old stored values until the next start finishes the
    // batch. When the store keeps nothing of the record (its journal refused),
    // the update fails and the state goes back to the stored one, unless a
    // later update has replaced it meanwhile.
    // A record whose chef-note lines lie outside PrintLayoutSettings'
    // kMinChefNoteLines..kMaxChefNoteLines fails the update with
    // std::invalid_argument before anything changes (a stored value outside
    // that range loads as the default).
    QCoro::Task<> update(velmora::orders::RestaurantSettings next);

    // Stores the record current at this moment with only its language changed,
    // so what another screen changed meanwhile is kept.
    QCoro::Task<velmora::platform::Result<>> changeLocale(QString locale);

    // The printing values the receipt and ticket builders read: the one way
    // from the settings record to their layouts.
    static velmora::printing::PrintLayoutSettings
    printLayoutOf(const velmora::orders::RestaurantSettings &settings);

signals:
    void changed(const velmora::orders::RestaurantSettings &state);
    // The stored values have been applied (or loading failed and the defaults stay).
    void loaded();

private:
    QCoro::Task<> load();
    void syncPrintLayout();

    velmora::platform::AppSecureStorage &m_storage;
    velmora::printing::PrintLayoutHolder &m_printLayout;
    velmora::orders::RestaurantSettings m_state;
    bool m_loaded = false;
    velmora::platform::SerialGate m_writes;
    quint64 m_updates = 0; // the number of the latest update called
};

// The texts in the language of `settings`, switched whenever their locale
// changes (a change of any other setting leaves them as they are). `settings`
// outlives them.
std::unique_ptr<velmora::platform::TranslationsProvider>
translationsFollowing(SettingsService &settings);

} // namespace velmora::pos
