#pragma once

#include "core/audit/AuditRecords.h"
#include "features/audit/AuditTiles.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class ClampedText;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace velmora::pos {

class AuditService;
class AuditAreaView;

struct AuditScreenDeps
{
    AuditService &service;
    // The terminal's wall clock, from which the period's start is worked out.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The folder a CSV export is saved in.
    std::function<QString()> folder;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// What the staff did in a period ("/settings/audit"), read from the server and
// changed nowhere: the operations (searched by e-mail or id, filtered by
// action, each with its detail), the staff's sign-in sessions and the
// suspicious patterns the server found, under three summary cards. A period
// chip reloads all three areas, the search and the action only the
// operations. Each area shows only the answer to its newest request; a failed
// load keeps what the area shows when it asked for the same period and
// filter, and otherwise shows the failure with a retry. The CSV of the
// operations is fetched with the user's token and saved as a file whose path
// is copied, so no address that needs the token is ever handed out.
class AuditScreen : public QWidget
{
    Q_OBJECT
public:
    // The action filter's items, in order: none ("all") first.
    static const QList<std::optional<QString>> &actionItems();

    explicit AuditScreen(AuditScreenDeps deps, QWidget *parent = nullptr);

    void refreshAll();
    // Tapping a period chip: a new period reloads every area.
    void choosePeriod(const QString &period);
    // Enter in the search field: the trimmed text, sent also when unchanged.
    void submitSearch(const QString &text);
    // An item of the action filter (an index of actionItems()).
    void chooseAction(int item);
    void loadSummary();
    void loadLogs();
    void loadSessions();
    void exportCsv();
    void showDetail(const AuditEntry &entry);

    const QString &period() const { return m_period; }
    QDateTime periodStart() const;
    bool loading() const;
    bool exporting() const { return m_exporting; }
    const std::optional<AuditSummary> &summary() const { return m_summary; }
    const QList<AuditEntry> &logs() const { return m_logModel->rows(); }
    const QList<StaffSessionEntry> &sessions() const { return m_sessionModel->rows(); }

private:
    // One area's loads: the newest request wins; what is shown and for which
    // period and filter; the failure shown in its place.
    struct Area
    {
        bool loading = true;
        int newest = 0;
        bool shown = false;
        QString shownFor;
        std::optional<QString> failure;
    };

    QWidget *buildTopBar();
    QWidget *buildPeriodChips();
    QWidget *buildSummaryCards();
    QWidget *buildOperationsPage();
    QWidget *buildCard(int index, const QString &icon);
    QString logsKey() const;
    void showSummary();
    void showLogs();
    void showSessions();

    AuditScreenDeps m_deps;
    QString m_period = QStringLiteral("today");
    std::optional<QString> m_action;
    QString m_search;
    std::optional<AuditSummary> m_summary;
    Area m_summaryArea;
    Area m_logsArea;
    Area m_sessionsArea;
    bool m_exporting = false;

    QToolButton *m_refresh = nullptr;
    QToolButton *m_download = nullptr;
    QPushButton *m_chips[3] = {};
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_cards = nullptr;
    velmora::uikit::ClampedText *m_cardValues[3] = {};
    velmora::uikit::DataLabel *m_cardLabels[3] = {};
    velmora::uikit::RoundedPanel *m_cardIconBoxes[3] = {};
    QLabel *m_cardIcons[3] = {};
    QLineEdit *m_searchField = nullptr;
    QComboBox *m_actionFilter = nullptr;
    AuditAreaView *m_logsView = nullptr;
    AuditAreaView *m_sessionsView = nullptr;
    AuditAreaView *m_anomaliesView = nullptr;
    AuditLogModel *m_logModel = nullptr;
    AuditSessionModel *m_sessionModel = nullptr;
    AuditAnomalyModel *m_anomalyModel = nullptr;
};

} // namespace velmora::pos
