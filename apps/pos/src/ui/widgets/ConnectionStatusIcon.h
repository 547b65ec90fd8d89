#pragma once

#include "core/connectivity/ConnectionStatusNotifier.h"
#include "core/sync/SyncStatusSource.h"
#include "ui/widgets/ConnectionBanner.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppDialog;

// The top bar's connection icon: the server state combined with the number of
// operations still waiting to be sent; a click opens the details sheet.
class ConnectionStatusIcon : public QWidget
{
    Q_OBJECT
public:
    // Counts what `sync` reports as waiting; none: nothing waits.
    ConnectionStatusIcon(ConnectionStatusNotifier &notifier, SyncStatusSource *sync,
                         QWidget *parent = nullptr);
    // Over the program's notifier and sync service.
    explicit ConnectionStatusIcon(QWidget *parent = nullptr);

    const ConnectionBanner &banner() const { return m_banner; }
    int waitingCount() const { return m_waiting; }
    QString badgeText() const { return ConnectionBanner::badgeText(m_waiting); }

    // Opens the details sheet with the values of this moment over this window.
    AppDialog *openDetails();

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onSync(const SyncProgress &progress);
    void rebuild();

    ConnectionStatusNotifier &m_notifier;
    QPointer<SyncStatusSource> m_sync;
    ConnectionBanner m_banner;
    int m_waiting = 0;
    std::optional<QDateTime> m_lastSyncAt;
};

// The modal sheet: a snapshot of the state, the waiting count and the last
// sync, with recheck and sync-now buttons. It is the content of an in-window
// dialog (`AppDialog`); sync-now closes that dialog once the sync has run.
class ConnectionDetailsSheet : public QWidget
{
    Q_OBJECT
public:
    ConnectionDetailsSheet(AppDialog &dialog, ConnectionStatusNotifier &notifier,
                           SyncStatusSource *sync, const ConnectionBanner &banner, int waiting,
                           std::optional<QDateTime> lastSyncAt, const Translations &t);

private:
    void recheck();
    void syncNow();

    QPointer<AppDialog> m_dialog;
    ConnectionStatusNotifier &m_notifier;
    QPointer<SyncStatusSource> m_sync;
};
