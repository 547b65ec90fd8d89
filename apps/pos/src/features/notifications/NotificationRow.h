#pragma once

#include "core/orders/IncomingNotifications.h"
#include "core/realtime/NotificationAnswers.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::uikit {
class ClampedText;
}
namespace velmora::uikit {
class RoundedPanel;
}

class QLabel;

namespace velmora::pos {

class AnswerButton;
class NotificationNotifier;

// What a row needs from its panel.
struct NotificationRowContext
{
    velmora::platform::ApiClient *api = nullptr;
    NotificationNotifier *list = nullptr;
    std::function<QDateTime()> clock;
    std::function<bool()> mayAnswer;
    // The panel: an answer's result reaches the screen only while it lives.
    QPointer<QObject> anchor;
    // After a successful answer, with the confirmation text.
    std::function<void(const QString &)> confirmed;
};

// One incoming order, bill request or manager call: colour, icon, title,
// lines, address, last line and age, and its answers. Its busy flag and
// failure text last as long as the row.
class NotificationRow : public QWidget
{
    Q_OBJECT
public:
    NotificationRow(QrOrderNotification notification, NotificationRowContext context,
                    QWidget *parent = nullptr);

    // The list's entry of this kind and id, as the list now has it; the
    // answer under way and the failure text stay.
    void setNotification(QrOrderNotification notification);
    const QrOrderNotification &notification() const { return m_notification; }

    // A row is one entry of the list: kind and id.
    static QString keyOf(const QrOrderNotification &notification);
    // The row's colour by kind and source.
    static QColor colorOf(const QrOrderNotification &notification);
    // The title as text (a platform order: its badge's label, then the title).
    QString titleText() const;
    // What a successful answer says.
    static QString confirmationOf(const QString &kind, NotificationAnswer answer);

    bool isBusy() const { return m_busy; }
    const QString &statusText() const { return m_status; }

    // What the buttons run.
    void answer(NotificationAnswer answer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void render();
    void renderActions();
    void failed(const QString &message);

    QrOrderNotification m_notification;
    NotificationRowContext m_context;
    bool m_busy = false;
    QString m_status;

    QLabel *m_icon = nullptr;
    velmora::uikit::RoundedPanel *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    QLabel *m_badgeText = nullptr;
    QLabel *m_title = nullptr;
    velmora::uikit::ClampedText *m_summary = nullptr;
    QWidget *m_addressRow = nullptr;
    QLabel *m_addressIcon = nullptr;
    velmora::uikit::ClampedText *m_address = nullptr;
    QLabel *m_lastLine = nullptr;
    QLabel *m_age = nullptr;
    QWidget *m_unreadDot = nullptr;
    QLabel *m_statusLabel = nullptr;
    velmora::uikit::RoundedPanel *m_autoBadge = nullptr;
    QLabel *m_autoIcon = nullptr;
    QLabel *m_autoText = nullptr;
    AnswerButton *m_ready = nullptr;
    QWidget *m_pair = nullptr;
    AnswerButton *m_reject = nullptr;
    AnswerButton *m_accept = nullptr;
};

} // namespace velmora::pos
