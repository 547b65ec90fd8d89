#pragma once

#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/sync/SyncStatusSource.h"
#include "ui/widgets/ConnectionBanner.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class AppDialog;
}

namespace velmora::pos {

class AuthService;
struct AuthState;

// The top bar's connection icon: the server state combined with the number of
// operations still waiting to be sent; a click opens the details sheet. With
// the sign-in service it also shows a session the server refused (a padlock,
// whatever the connection) and then asks for a PIN: at once while it is shown,
// else when it is shown next, and on a click.
class ConnectionStatusIcon : public QWidget
{
    Q_OBJECT
public:
    // Counts what `sync` reports as waiting; none: nothing waits.
    ConnectionStatusIcon(velmora::platform::ConnectionStatusNotifier &notifier,
                         SyncStatusSource *sync, QWidget *parent = nullptr);
    ConnectionStatusIcon(velmora::platform::ConnectionStatusNotifier &notifier,
                         SyncStatusSource *sync, AuthService *auth, QWidget *parent = nullptr);

    const ConnectionBanner &banner() const { return m_banner; }
    int waitingCount() const { return m_waiting; }
    QString badgeText() const { return ConnectionBanner::badgeText(m_waiting); }

    // Opens the details sheet with the values of this moment over this window.
    velmora::uikit::AppDialog *openDetails();

    QSize sizeHint() const override { return {36, 36}; }

    // The PIN prompt for a refused session, open or not.
    velmora::uikit::AppDialog *renewalPrompt() const { return m_prompt; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onSync(const SyncProgress &progress);
    void onSession(const AuthState &state);
    bool sessionExpired() const;
    void askForPin();
    void rebuild();

    velmora::platform::ConnectionStatusNotifier &m_notifier;
    QPointer<SyncStatusSource> m_sync;
    AuthService *m_auth = nullptr;
    QPointer<velmora::uikit::AppDialog> m_prompt;
    bool m_asked = false; // the prompt opened for this expiry
    ConnectionBanner m_banner;
    int m_waiting = 0;
    std::optional<QDateTime> m_lastSyncAt;
};

// The modal sheet: a snapshot of the state, the waiting count and the last
// sync, with recheck and sync-now buttons. It is the content of an in-window
// dialog (`AppDialog`); sync-now closes that dialog once the sync has run.
class ConnectionDetailsDialog : public QWidget
{
    Q_OBJECT
public:
    ConnectionDetailsDialog(velmora::uikit::AppDialog &dialog,
                            velmora::platform::ConnectionStatusNotifier &notifier,
                            SyncStatusSource *sync, const ConnectionBanner &banner, int waiting,
                            std::optional<QDateTime> lastSyncAt,
                            const velmora::platform::Translations &t);

private:
    void recheck();
    void syncNow();

    QPointer<velmora::uikit::AppDialog> m_dialog;
    velmora::platform::ConnectionStatusNotifier &m_notifier;
    QPointer<SyncStatusSource> m_sync;
};

} // namespace velmora::pos
