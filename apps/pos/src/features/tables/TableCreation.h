#pragma once

#include "core/sync/TableCreator.h"
#include "features/tables/TablePickerServices.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora::pos {

// The form of a new table (on a listed floor, or on a new one chosen in the
// list) or of a new floor with its first table. It checks what was typed and
// closes with the `NewTable`; the creation itself runs after it has closed.
class TableForm : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { table, floor };
    static const QString kNewFloor; // the list entry "create a new area"

    TableForm(velmora::uikit::AppDialog &dialog, Kind kind, QStringList floors,
              QWidget *parent = nullptr);

    // The table typed, or none after a toast saying what is missing.
    std::optional<NewTable> check();

private:
    void submit();

    velmora::uikit::AppDialog &m_dialog;
    Kind m_kind;
    QComboBox *m_floorList = nullptr;
    QLabel *m_floorNameLabel = nullptr;
    QLineEdit *m_floorName = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_seats = nullptr;
};

// The menu of the table picker's "New" button: a new table on one of the
// floors, or a new floor; then its form, then the creation through the sync
// service of `services` for the signed-in restaurant, reported in a toast over
// `anchor` while it is still there.
void openTableCreateMenu(QWidget *anchor, const QStringList &floors, TablePickerServices services);

} // namespace velmora::pos
