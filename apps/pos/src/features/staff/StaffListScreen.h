#pragma once

#include "uikit/LoadStates.h"

#include "StaffEditDialog.h"

#include "core/staff/StaffMember.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class DataLabel;
}

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class StaffListNotifier;

// What the staff list works with and its ways out.
struct StaffListSources
{
    StaffListNotifier &staff;
    StaffEditSources edit;
    // Opens the companion apps dialog over the screen.
    std::function<void(QWidget *context)> openApps;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// The restaurant's staff accounts ("/settings/staff"): counts per role, a
// search and role filter, which members have a staff card linked on this
// terminal, and the edit dialog for a new or an existing member. The list is
// the program's staff list holder: a list loaded before is shown at once until
// the refresh button or a save reloads it. The screen checks no role itself:
// the route's access rule and the server decide.
class StaffListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StaffListScreen(StaffListSources sources, QWidget *parent = nullptr);

    // Reads the list and the card links again.
    void refresh();
    // Opens the edit dialog; after a save or a deletion the list is read again.
    void openEdit(std::optional<StaffMember> member);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildListPage();
    void loadCardLinks();
    void showState();
    void showSummary(const QList<StaffMember> &staff);
    void showRows();
    void setRoleFilter(std::optional<QString> role);
    void placeFab();

    StaffListSources m_sources;
    QString m_search;
    std::optional<QString> m_roleFilter;
    bool m_expanded = true;
    QMap<QString, QString> m_cardOf; // staff id → card UID

    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QScrollArea *m_listPage = nullptr;
    velmora::uikit::DataLabel *m_total = nullptr;
    QWidget *m_roleCounts = nullptr;
    QLineEdit *m_searchField = nullptr;
    QList<QPushButton *> m_filterChips;
    velmora::uikit::DataLabel *m_shownCount = nullptr;
    QToolButton *m_expandArrow = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace velmora::pos
